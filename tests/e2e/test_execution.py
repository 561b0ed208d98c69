"""The execution core as programs meet it: loops, breaks and exits, case, calls with frames and
recursion, lists, waits, and closing the main window of a busy program. Each program reports
through its exit code; passes are counted by a list whose index steps on every element write."""
import os
import threading

import harness

# Every write to $count.tick moves the list's index by one; the index is the count (mod 1000).
COUNTER = """
list count
  list_size 1000
  list_index 0
  list_auto 1
  real tick = 0
"""

MAIN = harness.MAIN_HEAD


def program(body, declarations="", functions="", locals_=""):
    return COUNTER + declarations + MAIN + locals_ + "  .body\n" + body + functions


def report_count():
    return "    return_code $g:6\n"  # GLOBAL item 6: the list_index of count, after the digits of 1000


CASES = [
    ("repeat_counts", program("""    repeat
      repeat_num 7
      while_body
        $count.tick 0
""" + report_count()), 7),
    ("repeat_negative_count", program("""    repeat
      repeat_num -3
      while_body
        $count.tick 0
""" + report_count()), 3),
    ("nested_breaks", program("""    while
      while_cond true
      while_body
        repeat
          repeat_num 10
          while_body
            $count.tick 0
            break
        $count.tick 0
        break
    $count.tick 0
""" + report_count()), 3),
    ("exit_inside_loops", program("""    $leave
    $count.tick 0
""" + report_count(), functions="""
function leave
  .body
    while
      while_cond true
      while_body
        repeat
          repeat_num 10
          while_body
            $count.tick 0
            exit
    $count.tick 0
"""), 2),
    ("exit_in_main_keeps_the_code", program("""    return_code 9
    exit
    return_code 1
"""), 9),
    ("number_case", program("""    case
      case_expr 2
      case_on
        case_equ 1
        return_code 10
      case_on
        case_equ 3
        case_equ 2
        return_code 20
      default
        return_code 30
"""), 20),
    ("number_case_default", program("""    case
      case_expr 5
      case_on
        case_equ 1
        return_code 10
      default
        return_code 30
"""), 30),
    ("text_case", program("""    case
      case_expr $word
      case_on
        case_equ $other
        return_code 10
      case_on
        case_equ $same
        return_code 20
""", declarations='text word = "abc"\ntext other = "abd"\ntext same = "abc"\n'), 20),
    # The main call holds one unit of the budget of 200; the rest go to `deeper`.
    ("recursion_to_200", program("""    $deeper
""" + report_count(), functions="""
function deeper
  .body
    $count.tick 0
    $deeper
"""), 199),
    ("arguments_read_the_callers_locals", program("""    return_code
      $second
        $x ($a)
        $z ($b)
""", locals_="  real a = 42\n  real b = 5\n", functions="""
function second
  iparam
    real x = 0
    real z = 0
  oparam
    real y = 0
  .body
    $y $z
"""), 5),
    ("first_argument_reaches_the_callee", program("""    return_code
      $first
        $x ($a)
""", locals_="  real a = 42\n", functions="""
function first
  iparam
    real x = 0
  oparam
    real y = 0
  .body
    $y $x
"""), 42),
    ("local_list", program("""    $steps.cell 1
    $steps.cell 1
    $steps.cell 1
    return_code $l:8
""", locals_="  list steps\n    list_size 4\n    list_index 0\n    list_auto 1\n    real cell = 0\n"), 3),
    ("wait_zero", program("""    wait 0
    return_code 4
"""), 4),
    ("wait_one_second_ends", program("""    wait 1
    return_code 5
"""), 5),
]


def test_close_ends_a_busy_loop_with_the_code_set_before():
    source = program("""    return_code 77
    while
      while_cond true
      while_body
        $count.tick 0
    return_code 1
""")
    # The title names this test's window among those of programs running at the same time.
    title = f"busy{os.getpid()}"
    exe = harness.build_program(source.replace("function main", f"function {title}"), harness.workdir(), "busy")
    result = {}
    runner = threading.Thread(target=lambda: result.setdefault("code", harness.run_program(exe, timeout=60)))
    runner.start()
    window = harness.find_window(class_name="KalvoProgClass", title=title, timeout=30)
    assert window is not None, "the main window did not appear"
    harness.close_window(window)
    runner.join(90)
    assert not runner.is_alive(), "the program did not end"
    assert result.get("code") == 77, f"exit {result.get('code')}"


if __name__ == "__main__":
    harness.main([harness.exit_code_case(*case) for case in CASES] +
                 [test_close_ends_a_busy_loop_with_the_code_set_before])
