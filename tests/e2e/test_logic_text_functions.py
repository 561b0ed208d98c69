"""Logic and text functions compiled from program items. Short-circuit chains are proven with
user functions whose side effect is a weighted count; the command-line words are read from the
exact command line the launcher passes. Each program reports through its exit code."""
import harness

# t and f add 1 and 10 to calls and give true and false; n adds 100 and gives 5; s adds 1000
# and gives the text "s".
FUNCTIONS = """
function t
  oparam
    logic r = true
  .body
    $calls
      +
        $calls
        1
function f
  oparam
    logic r = false
  .body
    $calls
      +
        $calls
        10
function n
  oparam
    real r = 5
  .body
    $calls
      +
        $calls
        100
function s
  oparam
    text r = "s"
  .body
    $calls
      +
        $calls
        1000
"""

HEAD = """
real calls = 0

function main
  iparam
    command_line
  oparam
    return_code
  .body
"""


def indent(text, spaces):
    return "".join(" " * spaces + line + "\n" for line in text.strip("\n").splitlines())


def condition_program(condition):
    """Exit code: calls, plus 100000 when the condition held."""
    return HEAD + indent("""
if
  if_cond
%s
  then
    $calls
      +
        $calls
        100000
return_code $calls
""" % indent(condition, 4).rstrip("\n"), 4) + FUNCTIONS


HELD = 100000

CONDITIONS = [
    ("and_stops_at_the_first_false", """
and
  $t
  $f
  $t
  $f
""", 11),
    ("and_of_trues", """
and
  $t
  $t
""", HELD + 2),
    ("or_stops_at_the_first_true", """
or
  $f
  $t
  $t
""", HELD + 11),
    ("or_of_falses", """
or
  $f
  $f
""", 20),
    ("xor_evaluates_every_operand", """
xor
  $t
  $t
  $t
""", HELD + 3),
    ("not_of_a_call", """
not $f
""", HELD + 10),
    ("equal_chain_skips_after_a_failure", """
=
  2
  3
  $n
""", 0),
    ("equal_chain_with_a_call", """
=
  5
  $n
  5
""", HELD + 100),
    ("less_chain_stops_at_its_failure", """
<
  1
  $n
  4
  $n
""", 100),
    ("unequal_neighbours", """
<>
  1
  2
  1
""", HELD),
    ("greater_or_equal_chain", """
>=
  3
  3
  1
""", HELD),
    ("one_operand_compares_with_zero", """
and
  <
    -1
  =
    0
""", HELD),
    ("nan_equals_nothing", """
or
  =
    sqrt -1
    sqrt -1
  <
    sqrt -1
    1
  >=
    sqrt -1
    1
""", 0),
    ("nan_differs_from_itself", """
<>
  sqrt -1
  sqrt -1
""", HELD),
    ("text_equality_skips_after_a_failure", """
text_equal
  "a"
  "A"
  $s
""", 0),
    ("text_equality_with_a_call", """
text_equal
  "s"
  $s
""", HELD + 1000),
    ("text_order_is_linguistic", """
text_greater
  "b"
  "B"
  "a"
""", 0),
    ("text_order_upper_after_lower", """
text_greater
  "Z"
  "a"
""", HELD),
    ("text_functions", """
and
  text_equal
    text_mid
      text_mid_position -5
      text_mid_count 2
      text_find_in "abcdef"
    "ab"
  text_equal
    text_from
      text_from_position 4
      text_find_in "abcdef"
    "ef"
  text_equal
    text_left
      text_left_count 0
      text_find_in "abc"
    text_empty
  text_equal
    text_upper "stra\\xDFe \\xE9t\\xE9"
    "STRA\\xDFE \\xC9T\\xC9"
  text_equal
    text_add
      text_2digits 7
      text_hex -1
      text_char 65
      text_format 2.5
    "07FFFFFFFFA2.5"
  text_equal
    text_line
      text_line_number 1
      text_find_in
        text_add
          "a"
          text_newline
          "b"
    "b"
""", HELD),
]


def make_condition_case(name, condition, expected):
    def case():
        exe = harness.build_program(condition_program(condition), harness.workdir(), name)
        code = harness.run_program(exe)
        assert code == expected, f"exit {code}, expected {expected}"
    case.__name__ = name
    return case


def word_program(checks):
    """Exit code: a bit per check of command_line_word n against its expected text."""
    body = ""
    for bit, (n, expected) in enumerate(checks):
        escaped = "".join(c if c not in '"\\' else "\\x%02X" % ord(c) for c in expected)
        comparison = '    text_equal\n      command_line_word %d\n      "%s"\n' % (n, escaped) if expected \
            else '    text_equal\n      command_line_word %d\n' % n
        body += "if\n  if_cond\n" + comparison + "  then\n    $calls\n      +\n        $calls\n        %d\n" % (1 << bit)
    return HEAD + indent(body + "return_code $calls\n", 4) + FUNCTIONS


WORDS = [
    ("quoted_words", '"a b" c""d', [(1, "a b"), (2, 'c"d'), (3, ""), (-1, "")]),
    ("separators_and_pairs", ' \t x\t"""" "a"b"c d"', [(1, "x"), (2, '""'), (3, "abc d"), (4, "")]),
    ("no_tail", "", [(1, "")]),
]


def make_word_case(name, tail, checks):
    def case():
        exe = harness.build_program(word_program(checks), harness.workdir(), name)
        code = harness.run_program(exe, tail)
        assert code == 2 ** len(checks) - 1, f"exit {code:#b}: checks {checks}"
    case.__name__ = name
    return case


def program_path_is_word_zero():
    """Word 0 is the executable's path as the launcher wrote it, without its quotes."""
    exe = harness.build_program(HEAD + indent("""
if
  if_cond
    and
      text_equal
        command_line_word 0
        exe_path
      text_equal
        command_line
        text_add
          "\\x22"
          exe_path
          "\\x22 x"
  then
    return_code 1
""", 4) + FUNCTIONS, harness.workdir(), "path_word")
    code = harness.run_program(exe, "x")
    assert code == 1, f"exit {code}"


if __name__ == "__main__":
    harness.main([make_condition_case(*c) for c in CONDITIONS] + [make_word_case(*c) for c in WORDS]
                 + [program_path_is_word_zero])
