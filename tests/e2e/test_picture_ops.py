"""Picture operations that keep palette indexes (mirrors, masks, colour swap and replace, icon and
map pictures) give exactly what the model in picture_model.py gives. The engine's side runs in the
unit test executable (PictureOps.WriteResultsForTheModel), which writes its inputs and results
into this test's folder."""
import os
import struct

import harness
import picture_model as model

CASE = "PictureOps.WriteResultsForTheModel"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def read_picture(path):
    data = read(path)
    width, height = struct.unpack_from("<ii", data)
    pixels = data[8:]
    assert len(pixels) == width * height, (path, width, height, len(pixels))
    return width, height, pixels


def read_map(path):
    data = read(path)
    width, height = struct.unpack_from("<ii", data)
    cells = [data[8 + i * 1024: 8 + (i + 1) * 1024] for i in range(width * height)]
    assert all(len(c) == 1024 for c in cells) and len(data) == 8 + 1024 * width * height, path
    return width, height, cells


def expected(op, a, b, base):
    if op == "mirror_h":
        return model.mirror_horizontal(read_picture(base + ".in"))
    if op == "mirror_v":
        return model.mirror_vertical(read_picture(base + ".in"))
    if op == "mask":
        return model.apply_mask(read_picture(base + ".in"), read_picture(base + ".mask"))
    if op == "swap":
        return model.swap_colours(read_picture(base + ".in"), a, b)
    if op == "replace":
        return model.replace_colour(read_picture(base + ".in"), a, b)
    if op == "icon":
        return model.from_icon(read(base + ".icon"))
    if op == "map":
        return model.from_map(*read_map(base + ".map"))
    raise AssertionError(f"unknown operation {op}")


def first_difference(got, want):
    if got[:2] != want[:2]:
        return f"size {got[0]}x{got[1]}, model {want[0]}x{want[1]}"
    width = got[0]
    for i, (g, w) in enumerate(zip(got[2], want[2])):
        if g != w:
            return f"pixel ({i % width}, {i // width}) is {g}, model {w}"
    return None


def test_engine_matches_the_model():
    model.self_check()
    folder = harness.workdir()
    harness.run_unit_case(CASE, "KALVO_PICTURE_FOLDER", folder)
    with open(os.path.join(folder, "cases.txt")) as f:
        cases = [line.split() for line in f if line.strip()]
    ops = {c[1] for c in cases}
    assert ops == {"mirror_h", "mirror_v", "mask", "swap", "replace", "icon", "map"}, ops
    failures = []
    for name, op, a, b in cases:
        base = os.path.join(folder, name)
        difference = first_difference(read_picture(base + ".out"), expected(op, int(a), int(b), base))
        if difference:
            failures.append(f"{name} {op} {a} {b}: {difference}")
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    harness.main([test_engine_matches_the_model])
