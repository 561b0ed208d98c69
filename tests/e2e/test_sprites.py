"""Sprite variables as programs meet them: the property setters and reads in the global and local
forms, a walk that ends exactly on its target over the ticks, and local sprites that are still
walking when their function returns. Each program reports through its exit code."""
import harness

WALKER_FIELDS = """  phases 4
  directions 4
  resting 1
  width 8
  height 8
  steps 8
""" + "".join("  frame fill 5\n" for _ in range(16))

# A variable's store index is its sprite entry: entries 0 and 1 are the built-in characters, and
# the start shows character 0; hero is entry 2 and starts hidden.
SPRITES = ".sprite character0\n" + WALKER_FIELDS + ".sprite character1\n" + WALKER_FIELDS + \
    ".sprite walker\n" + WALKER_FIELDS + """
sprite hero = walker
  sprite_x
  sprite_y
  sprite_direction
  sprite_visible
  sprite_phase
  sprite_status
"""

MAIN = harness.MAIN_HEAD


def program(body, functions="", locals_=""):
    return SPRITES + MAIN + locals_ + "  .body\n" + body + functions


CASES = [
    # A hidden sprite jumps: its X is there at once.
    ("hidden_sprite_jumps", program("""    $hero.sprite_x 3
    return_code $hero.sprite_x
"""), 3),
    # Y keeps the X target that was set before.
    ("y_keeps_the_x_target", program("""    $hero.sprite_x 4
    $hero.sprite_y 9
    return_code $hero.sprite_x
"""), 4),
    # A visible sprite walks 2 tiles in 16 steps, one per tick, and stands on the target.
    ("walk_reaches_the_target", program("""    $hero.sprite_visible true
    $hero.sprite_x 2
    wait 2
    return_code $hero.sprite_x
"""), 2),
    # Without a tick in between the walk has only begun.
    ("walk_takes_ticks", program("""    $hero.sprite_visible true
    $hero.sprite_x 5
    return_code $hero.sprite_x
"""), 0),
    # A requested phase is the phase shown next.
    ("requested_phase_is_next", program("""    $hero.sprite_phase 3
    return_code $hero.sprite_phase
"""), 3),
    # A local sprite released while walking leaves no trace in the lists the ticks walk.
    ("local_sprite_released_while_walking", program("""    $stroll
    $stroll
    wait 1
    return_code 7
""", functions="""
function stroll
  sprite s = walker
    sprite_x
    sprite_visible
  .body
    $s.sprite_visible true
    $s.sprite_x 6
    wait 0.2
"""), 7),
]


if __name__ == "__main__":
    harness.main([harness.exit_code_case(*case) for case in CASES])
