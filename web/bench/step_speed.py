"""cellwave's step on WebAssembly in headless Chromium (the SIMD build and
the plain one) against the native step of this machine (AVX2 where it has
it), each the fastest of its rounds, in turn three times; prints each
time and the ratios of the medians.
    python3 web/bench/step_speed.py [<build folder>]   (default: build/)
after web/build.sh has built <build folder>/web and <build folder>/web-native."""

import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from browser import chromium, served  # noqa: E402

RUN = """
  const [build, done] = [arguments[0], arguments[arguments.length - 1]];
  const script = document.createElement("script");
  script.src = "step_speed-" + build + ".js";
  script.onload = () => StepSpeed({ print: (line) => done(line) });
  document.head.appendChild(script);
"""


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build")
    native = os.path.join(out, "web-native", "step_speed")
    times = {}
    with served(os.path.join(out, "web", "bench")) as url:
        for _ in range(3):
            line = subprocess.run([native], check=True, capture_output=True, text=True).stdout
            variant, ns = line.split()
            times.setdefault("native " + variant, []).append(float(ns))
            for build in ("simd", "plain"):
                # A new browser for each: no build's compiled code helps another.
                with chromium() as driver:
                    driver.set_script_timeout(120)
                    driver.get(url)
                    variant, ns = driver.execute_async_script(RUN, build).split()
                times.setdefault("wasm %s (%s)" % (build, variant), []).append(float(ns))
    base_name = next(name for name in times if name.startswith("native"))
    base = statistics.median(times[base_name])
    for name, values in times.items():
        median = statistics.median(values)
        print("%-22s %8.0f ns a generation (%s), %5.2f x %s"
              % (name, median, ", ".join("%.0f" % v for v in values), median / base, base_name))


if __name__ == "__main__":
    main()
