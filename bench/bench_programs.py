"""Costs seen by programs run as executables: each case is timed with N passes and with none,
and the difference divided by N. Also the real tick rate and the wall-clock error of `wait 1`."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

GLOBALS = """real x = 0
real a = 1
real b = 2
real c = 3
real d = 3
"""

MAIN = """function main
  iparam
    command_line
  oparam
    return_code
  .body
"""

FUNCTIONS = """function f
  iparam
    real p = 0
    real q = 0
  real l1 = 0
  real l2 = 0
  real l3 = 0
  .body
function fib
  iparam
    real n = 0
  oparam
    real r = 0
  .body
    if
      if_cond
        <
          $n
          2
      then
        $r $n
      else
        $r
          +
            $fib
              $n
                -
                  $n
                  1
            $fib
              $n
                -
                  $n
                  2
"""

LOOP_BODIES = {
    "empty repeat": "",
    "x := x + 1": "        $x\n          +\n            $x\n            1\n",
    "if a < b and c = d": ("        if\n          if_cond\n            and\n              <\n                $a\n"
                           "                $b\n              =\n                $c\n                $d\n"
                           "          then\n            $x 1\n"),
    "call with 2 parameters, 3 locals": "        $f\n          $p 1\n          $q 2\n",
}
PASSES = {"empty repeat": 50_000_000, "x := x + 1": 5_000_000, "if a < b and c = d": 5_000_000,
          "call with 2 parameters, 3 locals": 1_000_000}


def loop_program(body, passes):
    return GLOBALS + MAIN + f"    repeat\n      repeat_num {passes}\n      while_body\n" + body + FUNCTIONS


def timed(source, folder, name):
    exe = harness.build_program(source, folder, name)
    start = time.monotonic()
    harness.run_program(exe, timeout=600)
    return time.monotonic() - start


def main():
    folder = harness.workdir()
    for case, body in LOOP_BODIES.items():
        passes = PASSES[case]
        with_passes = timed(loop_program(body, passes), folder, "loop")
        without = timed(loop_program(body, 0), folder, "loop0")
        print(f"{case:34s} {max(with_passes - without, 0) * 1e9 / passes:10.1f} ns per pass")
    fib = timed(GLOBALS + MAIN + "    $x\n      $fib\n        $n 24\n" + FUNCTIONS, folder, "fib")
    empty = timed(GLOBALS + MAIN + FUNCTIONS, folder, "empty")
    print(f"{'fib(24)':34s} {(fib - empty) * 1e3:10.1f} ms")
    waits = timed(GLOBALS + MAIN + "    wait 1\n" * 5 + FUNCTIONS, folder, "waits")
    ten = timed(GLOBALS + MAIN + "    wait 10\n" + FUNCTIONS, folder, "ten")
    print(f"{'wait 1 (18 ticks)':34s} {(waits - empty) / 5:10.3f} s, error {(waits - empty) / 5 - 1:+.3f} s")
    print(f"{'real tick rate':34s} {182 / (ten - empty):10.2f} ticks per second (nominal 18.21)")


if __name__ == "__main__":
    main()
