"""Number functions compiled from program items: each program reports one result through its
exit code, compared with the value Python computes."""
import math

import harness

MAIN = harness.MAIN_HEAD + "  .body\n    return_code\n"


def program(expression):
    return MAIN + "".join("      " + line + "\n" for line in expression.strip("\n").splitlines())


CASES = [
    ("sum_of_product", """
+
  2
  *
    3
    4
""", 2 + 3 * 4),
    ("difference_chain", """
-
  10
  2
  3
""", 5),
    ("one_operand_negation_inside_sum", """
+
  9
  -
    4
""", 5),
    ("floored_modulo", """
mod
  -7
  3
""", 2),
    ("division_rule", """
+
  /
    0
    0
  /
    8
    2
    2
""", 3),
    ("power_chain", """
power
  2
  3
  2
""", 64),
    ("factorial", """
factorial 5
""", 120),
    ("sine_of_a_huge_argument", """
integer
  *
    abs
      sin 1e22
    1000000000
""", int(abs(math.sin(1e22)) * 1e9)),
    ("constant_pi", """
integer
  *
    deg180
    1000000
""", int(math.pi * 1e6)),
    ("integer_part_wraps", """
+
  abs
    integer 3221225472
  integer -2.7
""", 2**30 - 2),
    ("colour_synthesis", """
color_synth
  color_synth_red 0.5
  color_synth_green 1
""", 0xFF80),
    ("bits", """
bit_xor
  bit_rol 2147483648
  bit_and
    255
    60
""", 1 ^ (255 & 60)),
]


def make_case(name, expression, expected):
    def case():
        exe = harness.build_program(program(expression), harness.workdir(), name)
        code = harness.run_program(exe)
        assert code == expected % 2**32, f"exit {code}, expected {expected % 2**32}"
    case.__name__ = name
    return case


if __name__ == "__main__":
    harness.main([make_case(*case) for case in CASES])
