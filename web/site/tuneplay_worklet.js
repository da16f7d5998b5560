"use strict";
// The speaker's sound on its way out: blocks of samples from the player's
// worker, through a port the page hands over, in a queue, played in order.
// The sound begins once 40 ms are queued (or the last block has come), so
// that blocks still on their way leave no hole at the start; a block the
// queue cannot fill after that is a gap, and its place is kept. The worker
// is told how much has been played about every 10 ms (it keeps its machine
// only a little ahead of that), and when all has been. The page learns the
// audio frame at which the sound began. With `capture` set, every sample
// played is kept and sent to the page at the end, for the test.
class SpeakerFeed extends AudioWorkletProcessor {
  static START_SAMPLES = 1920;
  static REPORT_EVERY = 4;  // render quanta of 128 samples

  constructor(options) {
    super();
    this.queue = [];
    this.offset = 0;      // samples of queue[0] already played
    this.queued = 0;      // samples in the queue, not played yet
    this.played = 0;      // samples played since the sound began
    this.quanta = 0;      // render quanta since the sound began
    this.began = false;
    this.ending = false;  // the last block has come
    this.gaps = [];       // where the sound had gaps, in samples played
    this.capture = options.processorOptions.capture ? [] : null;
    this.feed = null;
    this.port.onmessage = (event) => {
      this.feed = event.data.feed;
      this.feed.onmessage = (e) => this.take(e.data);
    };
  }

  // A block of samples, or "end" after the last one.
  take(data) {
    if (data === "end") {
      this.ending = true;
    } else {
      this.queue.push(data);
      this.queued += data.length;
    }
    if (this.ending || this.queued >= SpeakerFeed.START_SAMPLES) this.began = true;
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
    if (!this.began) return true;
    if (!this.played) this.port.postMessage({ beganFrame: currentFrame });
    if (this.capture && filled) this.capture.push(out.slice(0, filled));
    this.played += filled;
    if (filled < out.length && !this.ending) this.gaps.push(this.played);
    if (this.ending && !this.queue.length) {
      this.feed.postMessage({ played: this.played, done: true });
      this.port.postMessage({ played: this.played, gaps: this.gaps, capture: this.capture });
      return false;
    }
    if (++this.quanta % SpeakerFeed.REPORT_EVERY === 0) this.feed.postMessage({ played: this.played });
    return true;
  }
}

registerProcessor("speaker-feed", SpeakerFeed);
