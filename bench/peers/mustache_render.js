// Renders one Mustache template with JSON data to a file:
//   node mustache_render.js TEMPLATE DATA.json OUT [PARTIAL]   (PARTIAL is known as "part")
'use strict';
const fs = require('fs');
let Mustache;
try { Mustache = require('mustache'); } catch (e) { Mustache = require('/usr/share/nodejs/mustache'); }
const [tpl, data, out, partial] = process.argv.slice(2);
const partials = partial ? { part: fs.readFileSync(partial, 'latin1') } : {};
// Values go out as they are: the workloads hold no HTML.
Mustache.escape = (s) => s;
fs.writeFileSync(out, Mustache.render(fs.readFileSync(tpl, 'latin1'), JSON.parse(fs.readFileSync(data, 'latin1')),
                                      partials), 'latin1');
