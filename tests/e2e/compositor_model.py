"""An independent model of the play-area composition and the display zoom: background, map 0's
icons, sprites by layer and Y with transparent (0) and shadow (1) pixels, the sprite clip
rectangle, status bars, and the zoomed output (nearest pixels, or 2 x 2 averages at half size).
Images are lists of palette indexes, rows bottom-up."""
import math
import struct

TILE = 32
BASE_COLOURS = [
    (255, 0, 0), (255, 72, 72), (255, 116, 116), (255, 166, 158), (255, 220, 210), (255, 114, 0),
    (255, 198, 150), (255, 182, 0), (255, 192, 96), (255, 255, 0), (255, 255, 128), (255, 255, 192),
    (178, 255, 0), (0, 255, 0), (128, 255, 128), (192, 255, 192), (0, 255, 146), (138, 255, 222),
    (0, 255, 255), (0, 186, 255), (124, 222, 255), (0, 128, 255), (0, 0, 255), (72, 80, 255),
    (128, 144, 255), (154, 192, 255), (210, 238, 255), (114, 0, 255), (174, 0, 255), (198, 162, 255),
    (255, 0, 255), (255, 128, 255), (255, 0, 138), (255, 128, 192), (255, 186, 210)]


def palette():
    """The 256 (red, green, blue) entries of the runtime palette."""
    colours = [(149, 34, 140), (97, 30, 111)]
    for base in BASE_COLOURS:
        colours.append(base)
        for level in (216, 176, 132, 88, 44):
            colours.append(tuple(c * level // 256 for c in base))
    colours += [((2805 - 255 * k) // 11,) * 3 for k in range(12)]
    return colours + [(0, 0, 0)] * 32


def shade_table():
    table = [223] * 256
    for i in range(2, 212):
        table[i] = 223 if (i - 2) % 6 == 5 else i + 1
    for i in range(212, 222):
        table[i] = i + 2
    return table


SHADE = shade_table()
PALETTE = palette()


def blend(dest, at, pixel):
    if pixel == 0:
        return
    dest[at] = SHADE[dest[at]] if pixel == 1 else pixel


def read_scene(data):
    w, h, count, x1, y1, x2, y2 = struct.unpack_from("<7i", data)
    pos = 28
    pw, ph = w * TILE, h * TILE
    background = list(data[pos:pos + pw * ph])
    pos += pw * ph
    cells = []
    for _ in range(w * h):
        cells.append(data[pos:pos + 1024])
        pos += 1024
    sprites = []
    for _ in range(count):
        x, y, layer, sw, sh, status = struct.unpack_from("<6i", data, pos)
        current_y, value = struct.unpack_from("<2d", data, pos + 24)
        pos += 40
        sprites.append(dict(x=x, y=y, layer=layer, w=sw, h=sh, status=status, cy=current_y, value=value,
                            pixels=data[pos:pos + sw * sh]))
        pos += sw * sh
    assert pos == len(data), (pos, len(data))
    return dict(w=w, h=h, clip=(x1, y1, x2, y2), background=background, cells=cells, sprites=sprites)


def draw_sprite(back, pw, ph, s, clip):
    x1, y1, x2, y2 = clip
    x1, x2 = sorted((x1, x2))
    y1, y2 = sorted((y1, y2))
    x1, y1, x2, y2 = max(x1, 0), max(y1, 0), min(x2, pw), min(y2, ph)
    left, bottom = max(s["x"], x1), max(s["y"], y1)
    right, top = min(s["x"] + s["w"], x2), min(s["y"] + s["h"], y2)
    if left >= right or bottom >= top:
        return
    for y in range(bottom, top):
        for x in range(left, right):
            blend(back, y * pw + x, s["pixels"][(y - s["y"]) * s["w"] + x - s["x"]])
    width, height = right - left, top - bottom
    if not s["status"] or width < 3 or height <= 4:
        return
    value = s["value"]
    filled = width if value >= 1 else math.floor(value * width + 0.5) if value > 0 else 0
    colour = 80 if value >= 0.5 else 56 if value >= 0.25 else 2
    for x in range(left, right):
        back[bottom * pw + x] = 212
    for y in range(bottom + 1, top):
        if y < top - 3:
            back[y * pw + left] = back[y * pw + right - 1] = 212
        else:
            for x in range(left, right):
                back[y * pw + x] = colour if x - left < filled else 223


def compose(scene):
    """The back buffer of a full composition of the scene."""
    w, h = scene["w"], scene["h"]
    pw, ph = w * TILE, h * TILE
    back = list(scene["background"])
    shown = [s for s in scene["sprites"]
             if s["x"] < pw and s["x"] + s["w"] > 0 and s["y"] < ph and s["y"] + s["h"] > 0]
    order = sorted(shown, key=lambda s: (s["layer"], -s["cy"]))
    for s in order:
        if s["layer"] < 0:
            draw_sprite(back, pw, ph, s, scene["clip"])
    for cell, icon in enumerate(scene["cells"]):
        cx, cy = cell % w * TILE, cell // w * TILE
        for y in range(TILE):
            for x in range(TILE):
                blend(back, (cy + y) * pw + cx + x, icon[y * TILE + x])
    for s in order:
        if s["layer"] >= 0:
            draw_sprite(back, pw, ph, s, scene["clip"])
    return back


def zoom_of(pw, ph, client_w, client_h):
    z = math.floor(min((client_w + 4) / pw, (client_h + 4) / ph) * 32) / 32
    return max(z, 1 / 32)


def zoomed(back, pw, ph, client_w, client_h):
    """(width, height, bits per pixel, rows top-down) of the output image of the whole play area:
    palette indexes, or (blue, green, red) averages of 2 x 2 blocks at exactly half size."""
    z = zoom_of(pw, ph, client_w, client_h)
    ow, oh = math.floor(pw * z + 0.5), math.floor(ph * z + 0.5)
    half = ow * 2 == pw and oh * 2 == ph
    rows = []
    for j in range(oh):
        src_row = ph - 1 - min(int(j / z), ph - 1)  # bottom-up buffer row
        row = []
        for i in range(ow):
            col = min(int(i / z), pw - 1)
            if not half:
                row.append(back[src_row * pw + col])
                continue
            quad = [back[src_row * pw + col], back[src_row * pw + col + 1],
                    back[(src_row - 1) * pw + col], back[(src_row - 1) * pw + col + 1]]
            row.append(tuple(sum(PALETTE[p][c] for p in quad) >> 2 for c in (2, 1, 0)))
        rows.append(row)
    return ow, oh, 32 if half else 8, rows


def self_check():
    assert SHADE[217] == 219 and SHADE[7] == 223 and SHADE[8] == 9 and SHADE[0] == 223
    assert PALETTE[2] == (255, 0, 0) and PALETTE[212] == (255, 255, 255) and PALETTE[223] == (0, 0, 0)
    assert PALETTE[3] == (215, 0, 0)
    assert zoom_of(640, 480, 636, 476) == 1 and zoom_of(640, 480, 635, 480) == 31 / 32
    assert zoom_of(640, 480, 1, 1) == 1 / 32
