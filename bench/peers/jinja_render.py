"""Renders one Jinja2 template with JSON data to a file: jinja_render.py DIR TEMPLATE DATA.json OUT"""
import json
import sys

import jinja2


def main():
    tdir, name, data, out = sys.argv[1:5]
    env = jinja2.Environment(loader=jinja2.FileSystemLoader(tdir), trim_blocks=True, lstrip_blocks=True,
                             keep_trailing_newline=True, autoescape=False)
    with open(data) as f:
        values = json.load(f)
    with open(out, "w") as f:
        f.write(env.get_template(name).render(values))


main()
