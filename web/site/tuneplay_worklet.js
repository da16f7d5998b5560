"use strict";
// The speaker's sound on its way out: blocks of samples from the page, in a
// queue, played in order. The sound begins once 100 ms are queued (or the
// page has sent its last block), so that blocks still on their way do not
// leave a hole at the start; a block the queue cannot fill after that is a
// gap, and counted. With `capture` set, every sample played is
// kept and sent back to the page at the end, for the test.
class SpeakerFeed extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.queue = [];
    this.offset = 0;      // samples of queue[0] already played
    this.queued = 0;      // samples in the queue, not played yet
    this.played = 0;      // samples played since the sound began
    this.began = false;
    this.ending = false;  // the page has sent the last block
    this.gaps = [];       // where the sound had gaps, in samples played
    this.capture = options.processorOptions.capture ? [] : null;
    this.port.onmessage = (event) => {
      if (event.data === "end") {
        this.ending = true;
      } else {
        this.queue.push(event.data);
        this.queued += event.data.length;
      }
      if (this.ending || this.queued >= SpeakerFeed.START_SAMPLES) this.began = true;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let filled = 0;
    while (this.began && filled < out.length && this.queue.length) {
      const block = this.queue[0];
      const n = Math.min(out.length - filled, block.length - this.offset);
      out.set(block.subarray(this.offset, this.offset + n), filled);
      filled += n;
      this.offset += n;
      if (this.offset === block.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    out.fill(0, filled);
    this.queued -= filled;
    if (this.began) {
      if (this.capture && filled) this.capture.push(out.slice(0, filled));
      this.played += filled;
      if (filled < out.length && !this.ending) this.gaps.push(this.played);
      if (this.ending && !this.queue.length) {
        this.port.postMessage({ played: this.played, gaps: this.gaps, capture: this.capture });
        return false;
      }
    }
    return true;
  }
}

SpeakerFeed.START_SAMPLES = 4800;

registerProcessor("speaker-feed", SpeakerFeed);
