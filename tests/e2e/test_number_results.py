"""Programs that compute with the number functions and write every result as a double to a file;
each 8-byte value is compared with Python's math: bit for bit where the value is fixed, within
2 units in the last place for the functions of the maths library."""
import math
import os
import re
import struct

import harness

FOLDER = harness.workdir()
OUT = os.path.join(FOLDER, "numbers.bin")
IN = os.path.join(FOLDER, "inputs.bin")
INF = math.inf
NAN = math.nan

EXACT = 0   # the same 8 bytes; any NaN matches any NaN
LIBM = 2    # at most 2 ulp apart, same sign

# Global variables the expressions read.
GLOBALS = {"v": "2.5", "w": "-0.75", "big": "1e22"}
V, W, BIG = 2.5, -0.75, 1e22


def factorial_table():
    """0 at entry 0, then k times the entry before, each product rounded to a double."""
    table = [0.0, 1.0]
    for k in range(2, 172):
        table.append(k * table[-1])  # 171 overflows to infinity
    return table


FACT = factorial_table()


def factorial(n):
    if n >= 0:
        return FACT[min(n, 171)]
    if n < -170:
        return -FACT[171]
    return -FACT[-n] if n & 1 else FACT[-n]


def eval_int(x):
    """Rounded half to even; outside int32 and NaN give -2^31."""
    if math.isnan(x) or math.isinf(x):
        return -2 ** 31
    n = round(x)
    return n if -2 ** 31 <= n < 2 ** 31 else -2 ** 31


def eval_uint32(x):
    """Rounded half to even to int64, low 32 bits; outside int64 and NaN give int64's minimum."""
    n = round(x) if math.isfinite(x) else -2 ** 63
    return (n if -2 ** 63 <= n < 2 ** 63 else -2 ** 63) & 0xFFFFFFFF


def floored_mod(a, b):
    if b == 0:
        return 0.0
    if b < 0:
        return -floored_mod(-a, -b)
    if a < 0:
        r = b - math.fmod(-a, b)
        return 0.0 if r == b else r
    return math.fmod(a, b)


def integer_part(x):
    t = math.trunc(x)
    if not -2 ** 63 <= t < 2 ** 63:
        return 0
    t &= 0xFFFFFFFF
    return t - 2 ** 32 if t >= 2 ** 31 else t


def colour_byte(x):
    return min(255, max(0, round(x * 255)))


def synth(r=0.0, g=0.0, b=0.0, a=1.0):
    return float((255 - colour_byte(a)) << 24 | colour_byte(b) << 16 | colour_byte(g) << 8 | colour_byte(r))


def nan_or(f):
    """f's value, NaN where Python raises."""
    def value():
        try:
            return f()
        except (ValueError, ZeroDivisionError):
            return NAN
    return value


DBL_MAX = 1.7976931348623157e308
DENORMAL = 5e-324

# (expression source, reference function, tolerance). A value in braces is an input the program
# reads from a file as 8 bytes (literals go through the engine's own, not correctly rounded,
# reading of number texts).
CASES = [
    # Constants and literals.
    ("0", lambda: 0.0, EXACT),
    ("7", lambda: 7.0, EXACT),
    ("12.5", lambda: 12.5, EXACT),
    ("0.1", lambda: 0.1, EXACT),
    ("-1e-17", lambda: -1e-17, EXACT),
    ("1e22", lambda: 1e22, EXACT),
    ("pi", lambda: math.pi, EXACT),
    ("deg45", lambda: math.pi / 4, EXACT),
    ("deg90", lambda: math.pi / 2, EXACT),
    ("deg135", lambda: math.pi * 3 / 4, EXACT),
    ("deg180", lambda: math.pi, EXACT),
    ("deg225", lambda: math.pi * 5 / 4, EXACT),
    ("deg270", lambda: math.pi * 3 / 2, EXACT),
    ("deg315", lambda: math.pi * 7 / 4, EXACT),
    ("pi2", lambda: 2 * math.pi, EXACT),
    ("euler", lambda: math.e, EXACT),
    ("bod32", lambda: 0.03125, EXACT),
    ("-1", lambda: -1.0, EXACT),
    ("bit_max", lambda: 4294967295.0, EXACT),
    ("zero", lambda: 0.0, EXACT),
    ("null", lambda: 0.0, EXACT),
    # Variable reads.
    ("$v", lambda: V, EXACT),
    ("(+ $v $w)", lambda: V + W, EXACT),
    ("(* $v $v $w)", lambda: V * V * W, EXACT),
    # Arithmetic over n operands.
    ("(+ 1.5 2)", lambda: 3.5, EXACT),
    ("(+ 1 2 3 4 5 6 7 8)", lambda: 36.0, EXACT),
    ("(+ 0.1 0.2)", lambda: 0.1 + 0.2, EXACT),
    ("(+ 1e16 1 1)", lambda: (1e16 + 1) + 1, EXACT),  # every step rounded to a double
    ("(+ 4.25)", lambda: 4.25, EXACT),
    ("(- 10 2 3)", lambda: 5.0, EXACT),
    ("(- 4)", lambda: -4.0, EXACT),
    ("(- 0)", lambda: -0.0, EXACT),
    ("(- 0.3 0.1)", lambda: 0.3 - 0.1, EXACT),
    ("(* 1.5 4 0.5)", lambda: 3.0, EXACT),
    ("(* 0.1 3)", lambda: 0.1 * 3, EXACT),
    ("(* 1e200 1e200)", lambda: INF, EXACT),
    ("(* 1e200 1e200 0)", lambda: NAN, EXACT),
    ("(/ 4)", lambda: 0.25, EXACT),
    ("(/ 0)", lambda: INF, EXACT),
    ("(/ 8 2 2)", lambda: 2.0, EXACT),
    ("(/ 1 3)", lambda: 1 / 3, EXACT),
    ("(/ 0 0)", lambda: 1.0, EXACT),
    ("(/ 5 5)", lambda: 1.0, EXACT),
    ("(/ 0.1 0.1)", lambda: 1.0, EXACT),
    ("(/ (/ 0) (/ 0))", lambda: 1.0, EXACT),
    ("(/ 1 0)", lambda: INF, EXACT),
    ("(/ -1 0)", lambda: -INF, EXACT),
    ("(/ 6 $v)", lambda: 6 / V, EXACT),
    ("(mod 7 3)", lambda: 1.0, EXACT),
    ("(mod -7 3)", lambda: 2.0, EXACT),
    ("(mod 7 -3)", lambda: -2.0, EXACT),
    ("(mod -7 -3)", lambda: -1.0, EXACT),
    ("(mod -6 3)", lambda: 0.0, EXACT),
    ("(mod 5 0)", lambda: 0.0, EXACT),
    ("(mod -1e-17 3)", lambda: 0.0, EXACT),
    ("(mod 1e-17 -3)", lambda: floored_mod(1e-17, -3), EXACT),
    ("(mod 5.5 2)", lambda: 1.5, EXACT),
    ("(mod 100 7 3)", lambda: 2.0, EXACT),
    ("(mod 1e300 3)", lambda: floored_mod(1e300, 3), EXACT),
    ("(mod -0.7 0.25)", lambda: floored_mod(-0.7, 0.25), EXACT),
    ("(mod 7.25)", lambda: 7.25, EXACT),
    ("(power 2 3 2)", lambda: 64.0, EXACT),
    ("(power 2 0.5)", lambda: math.pow(2, 0.5), LIBM),
    ("(power 10 -3)", lambda: math.pow(10, -3), LIBM),
    ("(power -8 (/ 1 3))", lambda: NAN, EXACT),
    ("(power -2 3)", lambda: -8.0, EXACT),
    ("(power 3)", lambda: 3.0, EXACT),
    # Bit operations.
    ("(bit_and 12 10)", lambda: 8.0, EXACT),
    ("(bit_and 61680 65280 4294967295)", lambda: 61440.0, EXACT),
    ("(bit_or 1 2 4)", lambda: 7.0, EXACT),
    ("(bit_xor -1 1)", lambda: 4294967294.0, EXACT),
    ("(bit_and -1)", lambda: 4294967295.0, EXACT),
    ("(bit_and 4294967301)", lambda: 5.0, EXACT),
    ("(bit_or 2.5)", lambda: float(eval_uint32(2.5)), EXACT),  # half to even
    ("(bit_or 3.5)", lambda: float(eval_uint32(3.5)), EXACT),
    ("(bit_not 0)", lambda: 4294967295.0, EXACT),
    ("(bit_not 305419896)", lambda: float(~0x12345678 & 0xFFFFFFFF), EXACT),
    ("(bit_rol 2147483648)", lambda: 1.0, EXACT),
    ("(bit_rol 3)", lambda: 6.0, EXACT),
    ("(bit_ror 2147483648)", lambda: 1073741824.0, EXACT),
    ("(bit_ror 1)", lambda: 2147483648.0, EXACT),
    # Functions of one operand.
    ("(inc 2.5)", lambda: 3.5, EXACT),
    ("(dec 0.5)", lambda: -0.5, EXACT),
    ("(abs -3.25)", lambda: 3.25, EXACT),
    ("(abs -0.0)", lambda: 0.0, EXACT),
    ("(sqr 1.1)", lambda: 1.1 * 1.1, EXACT),
    ("(sqr $w)", lambda: W * W, EXACT),
    ("(integer -2.7)", lambda: -2.0, EXACT),
    ("(frac -2.7)", lambda: -2.7 - (-2), EXACT),
    ("(integer 3221225472)", lambda: -1073741824.0, EXACT),
    ("(integer 1e19)", lambda: 0.0, EXACT),
    ("(frac 1e19)", lambda: 1e19, EXACT),
    ("(integer -9.3e18)", lambda: float(integer_part(-9.3e18)), EXACT),
    ("(frac 1234.5678)", lambda: 1234.5678 - 1234, EXACT),
    ("(factorial 0)", lambda: 0.0, EXACT),
    ("(factorial 1)", lambda: 1.0, EXACT),
    ("(factorial 5)", lambda: 120.0, EXACT),
    ("(factorial 2.5)", lambda: factorial(2), EXACT),  # the operand rounded half to even
    ("(factorial 3.5)", lambda: factorial(4), EXACT),
    ("(factorial 20)", lambda: factorial(20), EXACT),
    ("(factorial 100)", lambda: factorial(100), EXACT),
    ("(factorial 170)", lambda: factorial(170), EXACT),
    ("(factorial 171)", lambda: INF, EXACT),
    ("(factorial 200)", lambda: INF, EXACT),
    ("(factorial -3)", lambda: -6.0, EXACT),
    ("(factorial -4)", lambda: 24.0, EXACT),
    ("(factorial -170)", lambda: factorial(-170), EXACT),
    ("(factorial -171)", lambda: -INF, EXACT),
    ("(deg_to_rad 180)", lambda: 180 * 0.017453292519943295, EXACT),
    ("(deg_to_rad 33)", lambda: 33 * 0.017453292519943295, EXACT),
    ("(rad_to_deg 1)", lambda: 57.29577951308232, EXACT),
    ("(rad_to_deg pi)", lambda: math.pi * 57.29577951308232, EXACT),
    ("(sqrt 2)", lambda: math.sqrt(2), LIBM),
    ("(sqrt 1e-300)", lambda: math.sqrt(1e-300), LIBM),
    ("(sqrt 16)", lambda: 4.0, EXACT),
    ("(sqrt -1)", lambda: NAN, EXACT),
    ("(exp 1)", lambda: math.exp(1), LIBM),
    ("(exp -2.5)", lambda: math.exp(-2.5), LIBM),
    ("(exp 700)", lambda: math.exp(700), LIBM),
    ("(exp 1000)", lambda: INF, EXACT),
    ("(exp -1000)", lambda: 0.0, EXACT),
    ("(ln 2)", lambda: math.log(2), LIBM),
    ("(ln 1e-300)", lambda: math.log(1e-300), LIBM),
    ("(ln 1)", lambda: 0.0, EXACT),
    ("(ln 0)", lambda: -INF, EXACT),
    ("(ln -1)", lambda: NAN, EXACT),
    ("(log 1000)", lambda: math.log10(1000), LIBM),
    ("(log 2)", lambda: math.log10(2), LIBM),
    ("(log 0)", lambda: -INF, EXACT),
    # Trigonometry.
    ("(sin 0.5)", lambda: math.sin(0.5), LIBM),
    ("(sin -0.0)", lambda: -0.0, EXACT),
    ("(sin 2)", lambda: math.sin(2), LIBM),
    ("(sin pi)", lambda: math.sin(math.pi), LIBM),
    ("(sin 100)", lambda: math.sin(100), LIBM),
    ("(sin 1e22)", lambda: -0.8522008497671888, EXACT),
    ("(sin -1e22)", lambda: 0.8522008497671888, EXACT),
    ("(sin $big)", lambda: -0.8522008497671888, EXACT),
    ("(sin {1e300})", lambda: math.sin(1e300), LIBM),
    ("(sin {1.7976931348623157e308})", lambda: math.sin(DBL_MAX), LIBM),
    ("(sin {8.98846567431158e307})", lambda: math.sin(2.0 ** 1023), LIBM),
    ("(sin {-1.5e308})", lambda: math.sin(-1.5e308), LIBM),
    ("(sin {6e307})", lambda: math.sin(6e307), LIBM),
    ("(sin {5e-324})", lambda: DENORMAL, EXACT),
    ("(sin {7.0e-200})", lambda: 7.0e-200, EXACT),
    ("(sin {0.7853981633974483})", lambda: math.sin(math.pi / 4), LIBM),
    ("(sin {0.7853981633974484})", lambda: math.sin(0.7853981633974484), LIBM),
    ("(sin {inf})", lambda: NAN, EXACT),
    ("(sin {nan})", lambda: NAN, EXACT),
    ("(cos 0.5)", lambda: math.cos(0.5), LIBM),
    ("(cos 0)", lambda: 1.0, EXACT),
    ("(cos 3)", lambda: math.cos(3), LIBM),
    ("(cos pi)", lambda: -1.0, EXACT),
    ("(cos deg90)", lambda: math.cos(math.pi / 2), LIBM),
    ("(cos 1e22)", lambda: math.cos(1e22), LIBM),
    ("(cos -1e300)", lambda: math.cos(-1e300), LIBM),
    ("(cos {1.7976931348623157e308})", lambda: math.cos(DBL_MAX), LIBM),
    ("(cos {8.98846567431158e307})", lambda: math.cos(2.0 ** 1023), LIBM),
    ("(cos {1e300})", lambda: math.cos(1e300), LIBM),
    ("(cos {-inf})", lambda: NAN, EXACT),
    ("(tan 0.5)", lambda: math.tan(0.5), LIBM),
    ("(tan 1.5)", lambda: math.tan(1.5), LIBM),
    ("(tan deg90)", lambda: math.tan(math.pi / 2), LIBM),
    ("(tan -4)", lambda: math.tan(-4), LIBM),
    ("(tan 1e22)", lambda: math.tan(1e22), LIBM),
    ("(tan {1.7976931348623157e308})", lambda: math.tan(DBL_MAX), LIBM),
    ("(tan {1e300})", lambda: math.tan(1e300), LIBM),
    ("(tan {-4.71238898038469})", lambda: math.tan(-4.71238898038469), LIBM),
    ("(cot 0)", lambda: INF, EXACT),
    ("(cot 1)", lambda: 1 / math.tan(1), LIBM),
    ("(cot 2.5)", lambda: 1 / math.tan(2.5), LIBM),
    ("(arcsin 0.5)", lambda: math.asin(0.5), LIBM),
    ("(arcsin 1)", lambda: math.pi / 2, LIBM),
    ("(arcsin 2)", nan_or(lambda: math.asin(2)), EXACT),
    ("(arccos 0.5)", lambda: math.acos(0.5), LIBM),
    ("(arccos -1)", lambda: math.pi, LIBM),
    ("(arccos -1.5)", nan_or(lambda: math.acos(-1.5)), EXACT),
    ("(arctan 1)", lambda: math.atan(1), LIBM),
    ("(arctan -3)", lambda: math.atan(-3), LIBM),
    ("(arctan 1e300)", lambda: math.pi / 2, LIBM),
    ("(arccot 2)", lambda: math.atan(1 / 2), LIBM),
    ("(arccot -0.5)", lambda: math.atan(1 / -0.5), LIBM),
    ("(arccot 0)", lambda: math.pi / 2, EXACT),
    ("(arctan {inf})", lambda: math.pi / 2, LIBM),
    # Infinities, NaN, signed zeros and denormals from the input file.
    ("{-0.0}", lambda: -0.0, EXACT),
    ("(+ {-0.0} {-0.0})", lambda: -0.0, EXACT),
    ("(+ {-0.0} 0)", lambda: 0.0, EXACT),
    ("(* {5e-324} 0.5)", lambda: 0.0, EXACT),
    ("(* {2.2250738585072014e-308} 0.5)", lambda: 2.2250738585072014e-308 * 0.5, EXACT),
    ("(/ {5e-324} 2)", lambda: 0.0, EXACT),
    ("(/ {1.7976931348623157e308} 0.5)", lambda: INF, EXACT),
    ("(+ {1.7976931348623157e308} {1.7976931348623157e308} {-1.7976931348623157e308})",
     lambda: INF, EXACT),  # the overflowed step is kept, not the exact sum
    ("(- {inf} {inf})", lambda: NAN, EXACT),
    ("(/ {inf} {inf})", lambda: 1.0, EXACT),
    ("(/ {-inf} {inf})", lambda: NAN, EXACT),
    ("(/ {-0.0})", lambda: -INF, EXACT),
    ("(abs {-inf})", lambda: INF, EXACT),
    ("(sqrt {inf})", lambda: INF, EXACT),
    ("(sqrt {-0.0})", lambda: -0.0, EXACT),
    ("(exp {-inf})", lambda: 0.0, EXACT),
    ("(ln {inf})", lambda: INF, EXACT),
    ("(ln {5e-324})", lambda: math.log(DENORMAL), LIBM),
    ("(integer {inf})", lambda: 0.0, EXACT),
    ("(integer {nan})", lambda: 0.0, EXACT),
    ("(integer {-9.223372036854774784e18})", lambda: 1024.0, EXACT),  # -2^63 + 1024 wraps
    ("(integer {9.223372036854774784e18})", lambda: float(integer_part(9.223372036854774784e18)), EXACT),
    ("(integer {-9.223372036854777856e18})", lambda: 0.0, EXACT),  # below int64
    ("(integer {4294967301.75})", lambda: 5.0, EXACT),
    ("(frac {4294967301.75})", lambda: 4294967296.75, EXACT),
    ("(factorial {1e300})", lambda: factorial(eval_int(1e300)), EXACT),  # -2^31: -inf
    ("(factorial 2147483647.4)", lambda: INF, EXACT),
    ("(factorial 2147483648)", lambda: factorial(eval_int(2147483648)), EXACT),
    ("(factorial {nan})", lambda: factorial(eval_int(NAN)), EXACT),
    ("(bit_or {1e300})", lambda: float(eval_uint32(1e300)), EXACT),
    ("(bit_not {-9.3e18})", lambda: float(~eval_uint32(-9.3e18) & 0xFFFFFFFF), EXACT),
    ("(bit_xor {nan} 7)", lambda: float(eval_uint32(NAN) ^ 7), EXACT),
    ("(mod {1.7976931348623157e308} 3)", lambda: floored_mod(DBL_MAX, 3), EXACT),
    ("(mod {-1.7976931348623157e308} {1e-300})", lambda: floored_mod(-DBL_MAX, 1e-300), EXACT),
    ("(mod {5e-324} {-1})", lambda: floored_mod(DENORMAL, -1.0), EXACT),
    # Colours.
    ("(color_synth (color_synth_red 1))", lambda: 255.0, EXACT),
    ("(color_synth (color_synth_red 1) (color_synth_alpha 0))", lambda: 4278190335.0, EXACT),
    ("(color_synth (color_synth_red 0.5) (color_synth_green 0.2) (color_synth_blue 1) (color_synth_alpha 0.5))",
     lambda: synth(0.5, 0.2, 1, 0.5), EXACT),
    ("(color_synth (color_synth_red 2) (color_synth_green -1) (color_synth_blue 0.002))",
     lambda: synth(2, -1, 0.002), EXACT),
    ("(color_synth)", lambda: synth(), EXACT),
    ("(color_shade (color_shade_level 0))", lambda: 0.0, EXACT),
    ("(color_shade (graph_color 255) (color_shade_level 0))", lambda: 0.0, EXACT),
    ("(color_shade (color_shade_level -0.5))", lambda: 0.0, EXACT),
    ("(color_shade)", lambda: 16777215.0, EXACT),  # a grey at level 1: white
    ("(color_shade (graph_color 8421504) (color_shade_level 1))", lambda: 16777215.0, EXACT),
    ("(color_shade (color_shade_level 3))", lambda: 16777215.0, EXACT),
    # Nested expressions.
    ("(+ (* (sin 0.5) (sin 0.5)) (* (cos 0.5) (cos 0.5)))", lambda: 1.0, LIBM),
    ("(sqrt (+ (sqr 3) (sqr 4)))", lambda: 5.0, EXACT),
    ("(exp (ln 10))", lambda: math.exp(math.log(10)), LIBM),
]

# Successive random numbers: `random` times 2^32 gives the generator's seed exactly, so the
# seeds must follow seed' = seed x 214013 + 2531011 (mod 2^32).
RANDOM_DRAWS = 6


INPUT = re.compile(r"\{([^}]*)\}")


def inputs():
    """The input values of every case in the order the program reads them."""
    return [float(text) for source, _, _ in CASES for text in INPUT.findall(source)]


def program():
    lines = [f"real {name} = {value}" for name, value in GLOBALS.items()]
    lines += ["", "function main", "  iparam", "    command_line", "  oparam", "    return_code", "  .body"]
    path = harness.wine_path(OUT).replace("\\", "\\\\")
    lines.append(f'    file_write "{path}"')
    lines.append('    file_read "{}"'.format(harness.wine_path(IN).replace("\\", "\\\\")))
    lines += [f"    file_double {INPUT.sub('file_double', source)}" for source, _, _ in CASES]
    lines += ["    file_double (random 4294967296)"] * (RANDOM_DRAWS - 1)
    lines += ["    file_double random"]
    lines += ["    return_code file_writeoff"]
    return "\n".join(lines) + "\n"


def bits(x):
    return struct.unpack("<q", struct.pack("<d", x))[0]


def ulps(a, b):
    """Distance in units in the last place of two doubles of the same sign; None otherwise."""
    x, y = bits(a), bits(b)
    if (x < 0) != (y < 0):
        return None if a != 0 or b != 0 else 0
    return abs(x - y)


def matches(got, expected, tolerance):
    if math.isnan(expected) or math.isnan(got):
        return math.isnan(expected) and math.isnan(got)
    if tolerance == EXACT:
        return struct.pack("<d", got) == struct.pack("<d", expected)
    if math.isinf(expected) or math.isinf(got):
        return got == expected
    distance = ulps(got, expected)
    return distance is not None and distance <= tolerance


RESULTS = {}


def results():
    """The program's doubles, from one run."""
    if not RESULTS:
        values = inputs()
        with open(IN, "wb") as f:
            f.write(struct.pack(f"<{len(values)}d", *values))
        code, data = harness.run_and_read(program(), FOLDER, "numbers.bin")
        count = len(CASES) + RANDOM_DRAWS
        assert data is not None, "no file written"
        assert len(data) == 8 * count, f"{len(data)} bytes written, expected {8 * count}"
        assert code == 8 * count, f"write position {code}"
        RESULTS["values"] = struct.unpack(f"<{count}d", data)
    return RESULTS["values"]


def check(kind):
    values = results()
    failures = []
    for (source, reference, tolerance), got in zip(CASES, values):
        if (tolerance == EXACT) != (kind == EXACT):
            continue
        expected = reference()
        if not matches(got, expected, tolerance):
            distance = ulps(got, expected) if math.isfinite(got) and math.isfinite(expected) else None
            failures.append(f"{source}: {got!r} ({struct.pack('>d', got).hex()}), expected {expected!r} "
                            f"({struct.pack('>d', expected).hex()}), {distance} ulp")
    assert not failures, "\n  " + "\n  ".join(failures)


def test_exact_values():
    check(EXACT)


def test_library_functions_within_2_ulp():
    check(LIBM)


def test_random_follows_the_generator():
    draws = results()[len(CASES):]
    seeds = draws[:-1]
    for seed in seeds:
        assert seed == int(seed) and 0 <= seed < 2 ** 32, f"random x 2^32 = {seed!r} is not a seed"
    for before, after in zip(seeds, seeds[1:]):
        expected = (int(before) * 214013 + 2531011) % 2 ** 32
        assert after == expected, f"seed {int(before)} followed by {after!r}, expected {expected}"
    last = draws[-1]
    expected = ((int(seeds[-1]) * 214013 + 2531011) % 2 ** 32) / 2 ** 32
    assert struct.pack("<d", last) == struct.pack("<d", expected), f"random = {last!r}, expected {expected!r}"
    assert 0 <= last < 1


if __name__ == "__main__":
    harness.main([
        test_exact_values,
        test_library_functions_within_2_ulp,
        test_random_follows_the_generator,
    ])
