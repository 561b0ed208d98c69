"""The composed play area (background, map icons, sprites with transparent and shadow pixels,
the clip rectangle, status bars, a sprite moved through the dirty tiles) and its zoomed output
give exactly what the model in compositor_model.py gives. The engine's side runs in the unit test
executable (Compositor.WriteResultsForTheModel), which writes scenes and results into this test's
folder."""
import os
import struct

import compositor_model as model
import harness

CASE = "Compositor.WriteResultsForTheModel"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_difference(got, want, width):
    for i, (g, w) in enumerate(zip(got, want)):
        if g != w:
            return f"pixel ({i % width}, {i // width} from the bottom) is {g}, model {w}"
    if len(got) != len(want):
        return f"{len(got)} pixels, model {len(want)}"
    return None


def zoom_rows(data):
    width, height, stride, bits = struct.unpack_from("<4i", data)
    assert stride % 4 == 0, f"output rows of {stride} bytes are not padded to 4"
    pixels = data[16:]
    assert len(pixels) == stride * height
    rows = []
    for k in range(height):
        row = pixels[k * stride:(k + 1) * stride]
        rows.append(list(row[:width]) if bits == 8 else [tuple(row[4 * i:4 * i + 3]) for i in range(width)])
    rows.reverse()  # top-down
    return width, height, bits, rows


def test_engine_matches_the_model():
    model.self_check()
    folder = harness.workdir()
    harness.run_unit_case(CASE, "KALVO_COMPOSITOR_FOLDER", folder)
    with open(os.path.join(folder, "cases.txt")) as f:
        cases = [line.split() for line in f if line.strip()]
    assert len(cases) >= 9, cases
    zooms = {}
    failures = []
    for name, client_w, client_h in cases:
        base = os.path.join(folder, name)
        scene = model.read_scene(read(base + ".scene"))
        pw, ph = scene["w"] * model.TILE, scene["h"] * model.TILE
        want = model.compose(scene)
        difference = first_difference(list(read(base + ".back")), want, pw)
        if difference:
            failures.append(f"{name} back buffer: {difference}")
            continue
        if client_w == "0":
            continue
        got = zoom_rows(read(base + ".zoom"))
        expected = model.zoomed(want, pw, ph, int(client_w), int(client_h))
        zooms[name] = expected[:3]
        if got[:3] != expected[:3]:
            failures.append(f"{name} output {got[:3]}, model {expected[:3]}")
        elif got[3] != expected[3]:
            row = next(j for j in range(got[1]) if got[3][j] != expected[3][j])
            failures.append(f"{name} output row {row} differs from the model")
    assert not failures, "\n".join(failures)
    sizes = sorted(zooms.values())
    assert (64, 48, 32) in sizes and (128, 96, 8) in sizes and (256, 192, 8) in sizes and (192, 144, 8) in sizes, sizes


if __name__ == "__main__":
    harness.main([test_engine_matches_the_model])
