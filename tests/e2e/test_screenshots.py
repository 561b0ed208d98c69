"""Screenshots of the main window's play area, compared pixel for pixel with the compositor model
(compositor_model.py): the background alone, a map of opaque icons, transparent and shadow icon
pixels over the background and over a sprite below the icons, and a sprite with transparent and
shadow pixels in front of the icons. Each program sets up its play area, waits, and is captured
through the GUI driver; the model's palette indexes become the palette's RGB colours.

The background a program starts with is black (index 223) whatever background constants it
holds: the play area's background buffer is filled with black when it is sized to map 0."""
import os
import shutil
import tempfile
import threading
import time

import compositor_model as model
import harness

TILE = model.TILE
BLACK = 223
WIDTH, HEIGHT = 6, 4  # tiles of map 0 in every case


# ---- Icons and sprite frames: rows top-down of palette indexes ----

def opaque_pattern(x, j, seed):
    """An asymmetric opaque pattern of colours 2..211, so that flips and shifts show."""
    return 2 + (x * 7 + j * 3 + seed * 29) % 210


def stripes(seed):
    return [[opaque_pattern(x, j, seed) for x in range(TILE)] for j in range(TILE)]


def greys():
    return [[212 + (x // 4 + j // 8) % 12 for x in range(TILE)] for j in range(TILE)]


def filled(index, w=TILE, h=TILE):
    return [[index] * w for _ in range(h)]


def holes(seed):
    """Transparent top-left quarter, shadow top-right quarter and a shadow diagonal, colours
    elsewhere."""
    def pixel(x, j):
        if j < 16:
            return 0 if x < 16 else 1
        if x == j:
            return 1
        if x == TILE - 1 - j:
            return 0
        return opaque_pattern(x, j, seed)
    return [[pixel(x, j) for x in range(TILE)] for j in range(TILE)]


def hex_rows(rows, indent):
    return "".join(" " * indent + "".join(f"{p:02x}" for p in row) + "\n" for row in rows)


def bottom_up(rows):
    """Model pixels (bottom row first) of rows given top-down."""
    return bytes(p for row in reversed(rows) for p in row)


# ---- Programs ----

def title(name):
    return f"{name}{os.getpid()}"


def program(name, icons, map_rows, sprite=None, pictures="", later_rows=None):
    """Source of a program with these icons (name -> rows) and map 0 (rows top-down of icon
    names); an optional sprite (dict of rows, x, y in tiles, layer) is placed and shown; with
    later_rows a second map of the same size becomes map 0 after a second; the program then
    waits until its window is closed."""
    text = "".join(f".icon {n}\n" + hex_rows(rows, 2) for n, rows in icons.items())
    text += f".map level = {WIDTH} {HEIGHT}\n" + "".join("  " + " ".join(r) + "\n" for r in map_rows)
    if later_rows:
        text += f".map later = {WIDTH} {HEIGHT}\n" + "".join("  " + " ".join(r) + "\n" for r in later_rows)
    text += pictures
    # Sprites 0 and 1 are the built-in characters; character 0 is shown at the start.
    for character in ("character0", "character1"):
        text += f".sprite {character}\n  width 8\n  height 8\n  frame fill 0\n"
    setup = ""
    if later_rows:
        text += "map main = level\nmap next = later\n"
        setup += "    wait 1\n    $main $next\n"
    if sprite:
        rows = sprite["rows"]
        text += (f".sprite look\n  width {len(rows[0])}\n  height {len(rows)}\n  layer {sprite['layer']}\n"
                 "  frame\n" + hex_rows(rows, 4))
        text += "sprite hero = look\n  sprite_x\n  sprite_y\n  sprite_visible\n"
        place = f"    $hero.sprite_x {sprite['x']}\n    $hero.sprite_y {sprite['y']}\n"
        show = "    $hero.sprite_visible true\n"
        # A hidden sprite jumps to its place; a shown one walks there across the tiles.
        setup += show + place if sprite.get("walk") else place + show
    return text + f"""
function {title(name)}
  iparam
    command_line
  oparam
    return_code
  .body
{setup}    return_code 7
    wait 60
    return_code 8
"""


def scene(icons, map_rows, sprite=None):
    """The model's scene of the same play area over the black background."""
    cells = [bottom_up(icons[map_rows[HEIGHT - 1 - cell // WIDTH][cell % WIDTH]])
             for cell in range(WIDTH * HEIGHT)]
    sprites = []
    if sprite:
        rows = sprite["rows"]
        sprites.append(dict(x=round(sprite["x"] * TILE), y=round(sprite["y"] * TILE), layer=sprite["layer"],
                            w=len(rows[0]), h=len(rows), status=0, cy=sprite["y"], value=0.0,
                            pixels=bottom_up(rows)))
    return dict(w=WIDTH, h=HEIGHT, clip=(0, 0, 32000000, 32000000),
                background=[BLACK] * (WIDTH * TILE * HEIGHT * TILE), cells=cells, sprites=sprites)


# ---- Capture and comparison ----

def expected_client(back, client_w, client_h):
    """{(x, y) client pixel: (r, g, b)} of the play area's output, centred in the client area."""
    pw, ph = WIDTH * TILE, HEIGHT * TILE
    ow, oh, bits, rows = model.zoomed(back, pw, ph, client_w, client_h)
    dx, dy = int((client_w - ow) / 2), int((client_h - oh) / 2)
    pixels = {}
    for j, row in enumerate(rows):
        for i, p in enumerate(row):
            colour = model.PALETTE[p] if bits == 8 else (p[2], p[1], p[0])
            if 0 <= i + dx < client_w and 0 <= j + dy < client_h:
                pixels[(i + dx, j + dy)] = colour
    return ow, oh, pixels


def index_of(colour):
    return [i for i, c in enumerate(model.PALETTE[:224]) if c == colour]


def differences(rows, want):
    """A description of the differing pixels, or None."""
    wrong = [(xy, rows[xy[1]][xy[0]], colour) for xy, colour in want.items() if rows[xy[1]][xy[0]] != colour]
    if not wrong:
        return None
    (x, y), got, colour = wrong[0]
    return (f"{len(wrong)} of {len(want)} pixels differ; first at client ({x}, {y}): {got} "
            f"(palette {index_of(got)}), model {colour} (palette {index_of(colour)})")


def keep(bmp, name):
    """Copies a failing screenshot where it outlives the test's folder; returns its path."""
    kept = os.path.join(tempfile.gettempdir(), f"kalvo-screenshot-{name}-{os.getpid()}.bmp")
    shutil.copyfile(bmp, kept)
    return kept


def shoot(name, source, want_scene, zoom_wanted=1):
    folder = harness.workdir()
    exe = harness.build_program(source, folder, name)
    result = {}
    runner = threading.Thread(target=lambda: result.setdefault("code", harness.run_program(exe, timeout=120)))
    runner.start()
    try:
        window = harness.find_window(class_name="KalvoProgClass", title=title(name), timeout=40)
        assert window is not None, "the main window did not appear"
        if zoom_wanted != 1:  # a user drags the frame: the play area follows the client size
            harness.resize_window(window, WIDTH * TILE * zoom_wanted, HEIGHT * TILE * zoom_wanted)
        back = model.compose(want_scene)
        bmp = os.path.join(folder, name + ".bmp")
        problem = "no capture"
        deadline = time.monotonic() + 40
        while time.monotonic() < deadline:  # the first refreshes come after the window is shown
            time.sleep(1)
            client_w, client_h = harness.capture_window(window, bmp)
            width, height, rows = harness.read_bmp(bmp)
            assert (width, height) == (client_w, client_h), f"BMP {width}x{height}, client {client_w}x{client_h}"
            zoom = model.zoom_of(WIDTH * TILE, HEIGHT * TILE, client_w, client_h)
            ow, oh, want = expected_client(back, client_w, client_h)
            problem = differences(rows, want)
            if problem is None:
                break
            problem = f"client {client_w}x{client_h}, zoom {zoom}, output {ow}x{oh}: {problem}"
        if problem is not None:
            raise AssertionError(f"{problem}; screenshot kept at {keep(bmp, name)}")
        assert zoom == zoom_wanted, f"zoom {zoom} in a client area of {client_w}x{client_h}"
    finally:
        window = harness.find_window(class_name="KalvoProgClass", title=title(name), timeout=1)
        if window is not None:
            harness.close_window(window)
        runner.join(90)
    assert not runner.is_alive(), "the program did not end after the close"
    assert result.get("code") == 7, f"exit {result.get('code')}"


# ---- Cases ----

ICONS = {
    "clear": filled(0),
    "shade": filled(1),
    "solid": filled(86),
    "white": filled(212),
    "greys": greys(),
    "stripesa": stripes(0),
    "stripesb": stripes(1),
    "stripesc": stripes(2),
    "holesa": holes(3),
    "holesb": holes(4),
}

OPAQUE_MAP = [
    ["stripesa", "solid", "greys", "stripesb", "white", "stripesc"],
    ["greys", "stripesc", "stripesa", "solid", "stripesb", "greys"],
    ["solid", "white", "stripesb", "stripesc", "greys", "stripesa"],
    ["stripesb", "greys", "white", "stripesa", "stripesc", "solid"],
]

HOLES_MAP = [
    ["holesa", "clear", "shade", "holesb", "stripesa", "holesa"],
    ["shade", "holesb", "holesa", "clear", "holesb", "greys"],
    ["holesb", "stripesb", "clear", "holesa", "shade", "holesb"],
    ["clear", "holesa", "holesb", "shade", "holesa", "clear"],
]


def sprite_frame(w, h):
    """Colours with a transparent band, a shadow band and a shadow border."""
    def pixel(x, j):
        if x in (0, w - 1) or j in (0, h - 1):
            return 1
        if 10 <= x < 18:
            return 0
        if 22 <= x < 30:
            return 1
        return opaque_pattern(x, j, 5)
    return [[pixel(x, j) for x in range(w)] for j in range(h)]


BACK_SPRITE = dict(rows=stripes(6)[:24] * 2, x=1.5, y=0.5, layer=-5)
BACK_SPRITE["rows"] = [row + row[:32] for row in BACK_SPRITE["rows"]]  # 64 x 48
FRONT_SPRITE = dict(rows=sprite_frame(72, 40), x=2.25, y=1.5, layer=1000)
# Shown first, it walks from (0, 0) across tile borders: what it leaves behind must be redrawn.
WALKING_SPRITE = dict(FRONT_SPRITE, x=3.5, y=2.25, walk=True)

CASES = [
    # The map's icons are all transparent: the background shows, black; a background constant
    # does not reach the screen.
    ("Backdrop", ICONS, [["clear"] * WIDTH] * HEIGHT, None, ".picture sky = 40 30 fill 40\n"),
    ("Tiles", ICONS, OPAQUE_MAP, None, ""),
    ("Holes", ICONS, HOLES_MAP, None, ""),
    # A sprite of a negative layer lies below the icons: it shows through transparent icon pixels
    # and is darkened under shadow ones.
    ("Undersprite", ICONS, HOLES_MAP, BACK_SPRITE, ""),
    ("Oversprite", ICONS, OPAQUE_MAP, FRONT_SPRITE, ""),
    ("Walker", ICONS, HOLES_MAP, WALKING_SPRITE, ""),
]


def make_case(name, icons, map_rows, sprite, pictures):
    def test():
        shoot(name, program(name, icons, map_rows, sprite, pictures), scene(icons, map_rows, sprite))
    test.__name__ = "test_" + name.lower()
    return test


def test_tiles_at_zoom_2():
    shoot("Doubled", program("Doubled", ICONS, OPAQUE_MAP), scene(ICONS, OPAQUE_MAP), zoom_wanted=2)


def test_a_map_assigned_to_map_0_is_shown():
    source = program("Swapper", ICONS, [["clear"] * WIDTH] * HEIGHT, later_rows=OPAQUE_MAP)
    shoot("Swapper", source, scene(ICONS, OPAQUE_MAP))


if __name__ == "__main__":
    model.self_check()
    harness.main([make_case(*case) for case in CASES] +
                 [test_tiles_at_zoom_2, test_a_map_assigned_to_map_0_is_shown])
