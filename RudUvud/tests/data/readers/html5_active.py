#!/usr/bin/python3
"""Reads HTML files as a browser does with html5lib and prints, one per line, every piece of
active content anywhere in the page: an element that runs or embeds something, an event handler
attribute, an address whose scheme can run a script, a second style sheet, or a style sheet that
loads or runs something. Prints nothing for pages without any.

    html5_active.py FILE OUT [FILE...]

A page of the clipboard's HTML Format is read from its "<" on, as its readers do."""
import re
import sys

import html5lib

ACTIVE_ELEMENTS = {'script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'style',
                   'link', 'meta', 'base', 'form', 'svg', 'math', 'template', 'noscript', 'button',
                   'input', 'textarea', 'select', 'video', 'audio', 'source', 'portal'}
ADDRESS_ATTRIBUTES = {'href', 'src', 'action', 'formaction', 'data', 'background', 'lowsrc',
                      'dynsrc', 'poster', 'xlink:href', 'srcset', 'codebase', 'cite', 'longdesc'}
SAFE_SCHEMES = {'http', 'https', 'ftp', 'mailto', 'file', 'idx', 'ssys', 'lsys'}
CSS_STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.DOTALL)
ACTIVE_CSS = re.compile(r'url\s*\(|expression\s*\(|@import|behavior\s*:|-moz-binding|javascript:',
                        re.IGNORECASE)


def scheme(address):
    # As a URL parser reads it: C0 controls and blanks around it dropped, tabs and line breaks
    # inside removed, letters in any case.
    a = address.strip('\x00\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0b\x0c\r\x0e\x0f\x10\x11\x12'
                      '\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f ')
    a = re.sub('[\t\n\r]', '', a)
    m = re.match(r'([A-Za-z][A-Za-z0-9+.\-]*):', a)
    return m.group(1).lower() if m else None


def in_cell(e, parents):
    while e is not None:
        if isinstance(e.tag, str) and e.tag.lower() == 'td':
            return True
        e = parents.get(e)
    return False


def active(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data.startswith(b'Version:'):
        data = data[data.index(b'<'):]
    doc = html5lib.parse(data, namespaceHTMLElements=False)
    parents = {c: p for p in doc.iter() for c in p}
    found = []
    styles = 0
    for e in doc.iter():
        if not isinstance(e.tag, str):
            continue
        tag = e.tag.lower()
        cell = in_cell(e, parents)
        if tag == 'style' and not cell:
            # The page's own style sheet: one, of the cells' classes only.
            styles += 1
            if styles > 1:
                found.append('a second style element')
            # Outside its quoted strings (a font's name is one).
            if ACTIVE_CSS.search(CSS_STRING.sub('""', e.text or '')):
                found.append('style sheet %r' % (e.text,))
        elif tag == 'meta' and not cell:
            if (e.attrib.get('http-equiv') or '').lower() not in ('', 'content-type'):
                found.append('meta %r' % (e.attrib,))
        elif tag in ACTIVE_ELEMENTS:
            found.append('element ' + e.tag)
        for name, value in e.attrib.items():
            n = name.lower() if isinstance(name, str) else str(name)
            if n.startswith('on') or n in ('style', 'srcdoc', 'formaction'):
                found.append('attribute %s=%r on %s' % (n, value, e.tag))
            elif n in ADDRESS_ATTRIBUTES:
                s = scheme(value)
                if s is not None and s not in SAFE_SCHEMES:
                    found.append('address %s=%r on %s' % (n, value, e.tag))
    return found


files = [sys.argv[1]] + sys.argv[3:]
lines = []
for path in files:
    for f in active(path):
        lines.append(f if len(files) == 1 else path + ': ' + f)
with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:
    out.write('\n'.join(lines))
