// Reads a BMFont file with an independent parser and prints what it found, one line per item,
// for the font tests to compare: node bmfont_read.js text|xml|binary|json FILE
// The parsers come from npm (script/setup installs them into build/npm; NODE_PATH points there).
'use strict';
const fs = require('fs');

const [format, file] = process.argv.slice(2);
const data = fs.readFileSync(file);
let font;
if (format === 'text') font = require('parse-bmfont-ascii')(data.toString('utf8'));
else if (format === 'xml') font = require('parse-bmfont-xml')(data.toString('utf8'));
else if (format === 'binary') font = require('parse-bmfont-binary')(data);
else if (format === 'json') font = JSON.parse(data.toString('utf8'));
else throw new Error('unknown format ' + format);

const out = [];
const i = font.info, c = font.common;
// The text and XML parsers give padding and spacing as arrays of numbers, as JSON holds them.
out.push(['info', i.face, i.size, i.unicode, [].concat(i.padding).join(','),
          [].concat(i.spacing).join(',')].join(' '));
out.push(['common', c.lineHeight, c.base, c.scaleW, c.scaleH, c.pages, c.alphaChnl,
          c.redChnl].join(' '));
font.pages.forEach((p, n) => out.push(['page', n, p].join(' ')));
for (const ch of font.chars) {
    out.push(['char', ch.id, ch.x, ch.y, ch.width, ch.height, ch.xoffset, ch.yoffset,
              ch.xadvance, ch.page, ch.chnl].join(' '));
}
for (const k of font.kernings || []) out.push(['kerning', k.first, k.second, k.amount].join(' '));
process.stdout.write(out.join('\n') + '\n');
