"""The peer engines' versions of the generator's workloads: for each engine and workload, the files it
reads (template, data of its own kind) and the command that expands them to one output file.

Every peer writes lines ending in LF; the comparison normalises line ends. The nested workload's peers
get the screens' field values as data of their own kind (m4 macro calls, JSON, AutoGen definitions),
while the generator reads and compiles the real .ATR files: the peers are spared that work.
"""
import json
import pathlib

import gen_workloads as wl

HERE = pathlib.Path(__file__).resolve().parent
MUSTACHE_RENDER = HERE / "peers" / "mustache_render.js"
JINJA_RENDER = HERE / "peers" / "jinja_render.py"

PEERS = ("cat", "m4", "jinja2", "autogen", "mustache")

# The value of {{SCRTOTAL}} in the include workload's partial: the run has no screens.
INCLUDE_SCRTOTAL = 0
PARTIAL_TAIL = ["second line", "third line", "fourth line"]


def lf(lines):
    return "".join(l + "\n" for l in lines)


def loop_body(i, j, name):
    """The loop workload's 5 body lines, with the engine's own way of writing the three values."""
    return [f"row {i} col {j} name {name} part {k}" for k in range(5)]


def nested_data():
    return [{"name": s, "total": wl.FIELDS_PER_SCREEN,
             "fields": [{"name": n, "type": t, "length": l, "lin": lin, "isString": t == "S"}
                        for n, t, l, lin in wl.fields(wl.FIELDS_PER_SCREEN)]}
            for s in wl.SCREENS]


def prepare(peer, name, root: pathlib.Path):
    """Writes the peer's inputs under root/peer-NAME and returns (argv, stdout file or None, output file,
    working directory), or None when the peer cannot express the workload."""
    d = root / f"peer-{peer}"
    d.mkdir(parents=True, exist_ok=True)
    out = d / "out.txt"
    base = "plain" if name in ("plain", "plain1m") else name
    n_plain = 1_000_000 if name == "plain1m" else 200_000
    fn = globals().get(f"_{peer}_{base}")
    if fn is None:
        return None
    argv, stdout, output = fn(d, out, n_plain)
    return argv, stdout, output, d


# --- cat: the plain copy only ---------------------------------------------------------------------

def _cat_plain(d, out, n):
    (d / "in.txt").write_text(lf(wl.plain_lines(n)))
    return ["cat", str(d / "in.txt")], out, out


# --- GNU m4 (-P: builtins only as m4_NAME, so no word of the text is taken for one) ----------------

M4_FORLOOP = ("m4_define(`forloop', `m4_pushdef(`$1', `$2')_forloop($@)m4_popdef(`$1')')m4_dnl\n"
              "m4_define(`_forloop', `$4`'m4_ifelse($1, `$3', `', "
              "`m4_define(`$1', m4_incr($1))$0($@)')')m4_dnl\n")


def _m4_plain(d, out, n):
    (d / "in.m4").write_text(lf(wl.plain_lines(n)))
    return ["m4", "-P", str(d / "in.m4")], out, out


def _m4_loop(d, out, n):
    body = "".join(l + "\n" for l in loop_body("I", "J", "NAME"))
    tpl = (f"m4_define(`NAME', `{wl.LOOP_NAME}')m4_dnl\n" + M4_FORLOOP
           + f"forloop(`I', 1, {wl.LOOP_OUTER}, `forloop(`J', 1, {wl.LOOP_INNER}, `{body}')')m4_dnl\n")
    (d / "loop.m4").write_text(tpl)
    return ["m4", "-P", str(d / "loop.m4")], out, out


def _m4_nested(d, out, n):
    # The data is a list of macro calls, the template the macros' definitions: m4's own way of
    # walking a list.
    data = []
    for s in nested_data():
        data.append(f"SCREEN(`{s['name']}', `{s['total']}')m4_dnl")
        data += [f"FIELD(`{f['name']}', `{f['type']}', `{f['length']}', `{f['lin']}')m4_dnl" for f in s["fields"]]
    (d / "screens.m4").write_text(lf(data))
    tpl = ("m4_define(`SCREEN', `Screen $1 has $2 fields\n')m4_dnl\n"
           "m4_define(`FIELD', `field $1 $2 $3 $4\nm4_ifelse(`$2', `S', `  string $1\n')')m4_dnl\n"
           f"m4_include(`{d / 'screens.m4'}')m4_dnl\n")
    (d / "nested.m4").write_text(tpl)
    return ["m4", "-P", str(d / "nested.m4")], out, out


def _m4_include(d, out, n):
    (d / "part.m4").write_text(lf(["partial for SCRTOTAL screens"] + PARTIAL_TAIL))
    tpl = f"m4_define(`SCRTOTAL', `{INCLUDE_SCRTOTAL}')m4_dnl\n" + "m4_include(`part.m4')m4_dnl\n" * wl.INCLUDES
    (d / "include.m4").write_text(tpl)
    return ["m4", "-P", "-I", str(d), str(d / "include.m4")], out, out


# --- Jinja2 (a short Python script: load, render, write) --------------------------------------------

def _jinja(d, out, tpl, data):
    (d / "main.j2").write_text(tpl)
    (d / "data.json").write_text(json.dumps(data))
    return ["python3", str(JINJA_RENDER), str(d), "main.j2", str(d / "data.json"), str(out)], None, out


def _jinja2_plain(d, out, n):
    return _jinja(d, out, lf(wl.plain_lines(n)), {})


def _jinja2_loop(d, out, n):
    body = lf(loop_body("{{ i }}", "{{ j }}", "{{ name }}"))
    tpl = (f"{{% for i in range(1, {wl.LOOP_OUTER + 1}) %}}\n{{% for j in range(1, {wl.LOOP_INNER + 1}) %}}\n"
           + body + "{% endfor %}\n{% endfor %}\n")
    return _jinja(d, out, tpl, {"name": wl.LOOP_NAME})


def _jinja2_nested(d, out, n):
    tpl = ("{% for s in screens %}\nScreen {{ s.name }} has {{ s.total }} fields\n"
           "{% for f in s.fields %}\nfield {{ f.name }} {{ f.type }} {{ f.length }} {{ f.lin }}\n"
           "{% if f.type == 'S' %}\n  string {{ f.name }}\n{% endif %}\n{% endfor %}\n{% endfor %}\n")
    return _jinja(d, out, tpl, {"screens": nested_data()})


def _jinja2_include(d, out, n):
    (d / "part.j2").write_text(lf(["partial for {{ scrtotal }} screens"] + PARTIAL_TAIL))
    return _jinja(d, out, '{% include "part.j2" %}\n' * wl.INCLUDES, {"scrtotal": INCLUDE_SCRTOTAL})


# --- AutoGen (template + definitions file; writes BASE.txt in its working directory) ---------------

AG_HEAD = "[+ AutoGen5 template txt +]\n"


def _autogen(d, tpl, defs):
    (d / "main.tpl").write_text(AG_HEAD + tpl)
    (d / "main.def").write_text("AutoGen Definitions main;\n" + defs)
    return (["autogen", "-L", str(d), "-T", str(d / "main.tpl"), "-b", "out", str(d / "main.def")],
            None, d / "out.txt")


def _autogen_plain(d, out, n):
    return _autogen(d, lf(wl.plain_lines(n)), "")


def _autogen_loop(d, out, n):
    body = lf(loop_body("[+ (. i) +]", "[+ (. j) +]", "[+ name +]"))
    tpl = (f"[+ (define i 0) +][+ WHILE (< i {wl.LOOP_OUTER}) +][+ (set! i (+ i 1)) +][+ (define j 0) +]"
           f"[+ WHILE (< j {wl.LOOP_INNER}) +][+ (set! j (+ j 1)) +]" + body + "[+ ENDWHILE +][+ ENDWHILE +]")
    return _autogen(d, tpl, f"name = {wl.LOOP_NAME};\n")


def _autogen_nested(d, out, n):
    defs = []
    for s in nested_data():
        flds = "".join(f"  fld = {{ name = {f['name']}; type = {f['type']}; length = {f['length']}; "
                       f"lin = {f['lin']}; }};\n" for f in s["fields"])
        defs.append(f"scr = {{ name = {s['name']}; total = {s['total']};\n{flds}}};\n")
    tpl = ("[+ FOR scr +]Screen [+ name +] has [+ total +] fields\n"
           "[+ FOR fld +]field [+ name +] [+ type +] [+ length +] [+ lin +]\n"
           "[+ IF (== (get \"type\") \"S\") +]  string [+ name +]\n[+ ENDIF +][+ ENDFOR +][+ ENDFOR +]")
    return _autogen(d, tpl, "".join(defs))


def _autogen_include(d, out, n):
    (d / "part.tpl").write_text(AG_HEAD + lf(["partial for [+ scrtotal +] screens"] + PARTIAL_TAIL))
    # An included template loses its last line end: the line end after each INCLUDE gives it back.
    return _autogen(d, '[+ INCLUDE "part.tpl" +]\n' * wl.INCLUDES, f"scrtotal = {INCLUDE_SCRTOTAL};\n")


# --- Mustache (node; logic-less: no counters, so no loop workload) ----------------------------------

def _mustache(d, out, tpl, data, partial=None):
    (d / "main.mustache").write_text(tpl)
    (d / "data.json").write_text(json.dumps(data))
    argv = ["node", str(MUSTACHE_RENDER), str(d / "main.mustache"), str(d / "data.json"), str(out)]
    if partial is not None:
        (d / "part.mustache").write_text(partial)
        argv.append(str(d / "part.mustache"))
    return argv, None, out


def _mustache_plain(d, out, n):
    return _mustache(d, out, lf(wl.plain_lines(n)), {})


def _mustache_nested(d, out, n):
    # No comparison in Mustache: the IF is a flag in the data.
    tpl = ("{{#screens}}\nScreen {{name}} has {{total}} fields\n{{#fields}}\n"
           "field {{name}} {{type}} {{length}} {{lin}}\n{{#isString}}\n  string {{name}}\n{{/isString}}\n"
           "{{/fields}}\n{{/screens}}\n")
    return _mustache(d, out, tpl, {"screens": nested_data()})


def _mustache_include(d, out, n):
    return _mustache(d, out, "{{> part}}\n" * wl.INCLUDES, {"scrtotal": INCLUDE_SCRTOTAL},
                     lf(["partial for {{scrtotal}} screens"] + PARTIAL_TAIL))
