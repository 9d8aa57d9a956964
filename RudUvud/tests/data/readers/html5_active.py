#!/usr/bin/python3
"""Reads an HTML file as a browser does with html5lib and prints, one per line, every piece of
active content inside its table cells: an element that runs or embeds something, an event handler
attribute, or an address whose scheme can run a script. Prints nothing for a page without any."""
import re
import sys

import html5lib

ACTIVE_ELEMENTS = {'script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'style',
                   'link', 'meta', 'base', 'form', 'svg', 'math', 'template', 'noscript', 'button',
                   'input', 'textarea', 'select', 'video', 'audio', 'source', 'portal'}
ADDRESS_ATTRIBUTES = {'href', 'src', 'action', 'formaction', 'data', 'background', 'lowsrc',
                      'dynsrc', 'poster', 'xlink:href', 'srcset', 'codebase', 'cite', 'longdesc'}
SAFE_SCHEMES = {'http', 'https', 'ftp', 'mailto', 'file', 'idx', 'ssys', 'lsys'}


def scheme(address):
    # As a URL parser reads it: C0 controls and blanks around it dropped, tabs and line breaks
    # inside removed, letters in any case.
    a = address.strip('\x00\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0b\x0c\r\x0e\x0f\x10\x11\x12'
                      '\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f ')
    a = re.sub('[\t\n\r]', '', a)
    m = re.match(r'([A-Za-z][A-Za-z0-9+.\-]*):', a)
    return m.group(1).lower() if m else None


with open(sys.argv[1], 'rb') as f:
    doc = html5lib.parse(f, namespaceHTMLElements=False)
found = []
for td in doc.iter('td'):
    for e in td.iter():
        if e is td or not isinstance(e.tag, str):
            continue
        if e.tag.lower() in ACTIVE_ELEMENTS:
            found.append('element ' + e.tag)
        for name, value in e.attrib.items():
            n = name.lower() if isinstance(name, str) else str(name)
            if n.startswith('on') or n in ('style', 'srcdoc', 'formaction'):
                found.append('attribute %s=%r on %s' % (n, value, e.tag))
            elif n in ADDRESS_ATTRIBUTES:
                s = scheme(value)
                if s is not None and s not in SAFE_SCHEMES:
                    found.append('address %s=%r on %s' % (n, value, e.tag))
with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:
    out.write('\n'.join(found))
