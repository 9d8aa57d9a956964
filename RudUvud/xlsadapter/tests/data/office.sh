# Sourced by the fixture scripts that have LibreOffice (package libreoffice-calc-nogui) write
# workbooks through its UNO interface. Sourcing it makes a scratch folder ($work, removed on exit)
# and starts a headless office with its profile there, listening on a pipe of this process.
#
#   office_python ARGS... <<'PY'
#   ...
#   PY
# runs the python script on stdin with `desktop` (the office's desktop, connected), `prop(name,
# value)` (a PropertyValue), `named(name, value)` (a NamedValue) and `args` (ARGS) defined, then
# ends the office, whether or not the script succeeded. Nothing more may run in the office after.
work=$(mktemp -d)
office_pipe="fixtures$$"
soffice -env:UserInstallation="file://$work/profile" --headless --norestore --invisible \
    --accept="pipe,name=$office_pipe;urp;" >/dev/null 2>&1 &
office=$!
trap 'if [ -n "$office" ]; then kill "$office" 2>/dev/null; wait "$office" 2>/dev/null; fi; rm -rf "$work"' EXIT

office_python() {
    cat >"$work/body.py"
    cat >"$work/office.py" <<'PY'
import sys, time, uno
from com.sun.star.beans import PropertyValue, NamedValue
pipe, body, args = sys.argv[1], sys.argv[2], sys.argv[3:]
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
for attempt in range(240):
    try:
        ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        break
    except Exception:
        time.sleep(0.5)
else:
    sys.exit("no office on pipe " + pipe)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p
def named(name, value):
    v = NamedValue()
    v.Name, v.Value = name, value
    return v
try:
    with open(body) as f:
        exec(compile(f.read(), body, "exec"))
finally:
    try:
        desktop.terminate()
    except Exception:
        pass
PY
    /usr/bin/python3 "$work/office.py" "$office_pipe" "$work/body.py" "$@"
    wait "$office" || true
    office=
}
