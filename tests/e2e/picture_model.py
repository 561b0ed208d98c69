"""An independent model of the picture operations that keep palette indexes: mirrors, masks,
colour swap and replace, and pictures made of icons and maps.

A picture is (width, height, pixels): pixels a bytes object of width x height palette indexes,
rows bottom-up, so pixel (x, y) is pixels[y * width + x] with y growing upward."""

ICON_SIDE = 32
MAX_SIDE = 32768


def pixel(picture, x, y):
    width, _, pixels = picture
    return pixels[y * width + x]


def build(width, height, at):
    """A picture whose pixel (x, y) is at(x, y)."""
    return width, height, bytes(at(x, y) for y in range(height) for x in range(width))


def mirror_horizontal(picture):
    width, height, _ = picture
    return build(width, height, lambda x, y: pixel(picture, width - 1 - x, y))


def mirror_vertical(picture):
    width, height, _ = picture
    return build(width, height, lambda x, y: pixel(picture, x, height - 1 - y))


def apply_mask(picture, mask):
    """Both aligned at the bottom-left pixel; a pixel stays only where the mask reaches and is not 0."""
    width, height, _ = picture
    mask_width, mask_height, _ = mask

    def kept(x, y):
        if x >= mask_width or y >= mask_height or pixel(mask, x, y) == 0:
            return 0
        return pixel(picture, x, y)

    return build(width, height, kept)


def swap_colours(picture, a, b):
    width, height, pixels = picture
    return width, height, bytes(b if p == a else a if p == b else p for p in pixels)


def replace_colour(picture, a, b):
    width, height, pixels = picture
    return width, height, bytes(b if p == a else p for p in pixels)


def from_icon(icon_pixels):
    """A 32 x 32 picture of the icon's 1024 pixels (both bottom-up)."""
    return ICON_SIDE, ICON_SIDE, bytes(icon_pixels)


def from_map(map_width, map_height, cells):
    """cells: map_width x map_height icons (1024 bytes each), row-major, row 0 at the bottom. Cell
    (x, y) fills the square whose lower-left pixel is (32 x, 32 y); sides stop at 32768."""
    width = min(ICON_SIDE * map_width, MAX_SIDE)
    height = min(ICON_SIDE * map_height, MAX_SIDE)

    def at(x, y):
        icon = cells[(y // ICON_SIDE) * map_width + x // ICON_SIDE]
        return icon[(y % ICON_SIDE) * ICON_SIDE + x % ICON_SIDE]

    return build(width, height, at)


def self_check():
    """The model against hand-made cases of its own."""
    p = (3, 2, bytes([2, 3, 4, 5, 6, 7]))  # bottom row 2 3 4, top row 5 6 7
    assert mirror_horizontal(p) == (3, 2, bytes([4, 3, 2, 7, 6, 5]))
    assert mirror_vertical(p) == (3, 2, bytes([5, 6, 7, 2, 3, 4]))
    assert apply_mask(p, (1, 1, bytes([9]))) == (3, 2, bytes([2, 0, 0, 0, 0, 0]))
    assert apply_mask(p, (4, 4, bytes([1, 0] * 8))) == (3, 2, bytes([2, 0, 4, 5, 0, 7]))
    assert swap_colours(p, 2, 7) == (3, 2, bytes([7, 3, 4, 5, 6, 2]))
    assert replace_colour(p, 2, 7) == (3, 2, bytes([7, 3, 4, 5, 6, 7]))
    cells = [bytes([c]) * 1024 for c in (10, 11, 12, 13, 14, 15)]
    w, h, pixels = from_map(3, 2, cells)
    assert (w, h) == (96, 64)
    assert pixels[0] == 10 and pixels[95] == 12 and pixels[32 * 96] == 13 and pixels[-1] == 15


if __name__ == "__main__":
    self_check()
    print("model checks passed")
