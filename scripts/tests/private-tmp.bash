# Sourced by the tests of the virtual X server script (under-xvfb-*-test): runs the test in private
# namespaces with a /tmp of its own, so that the servers, lock files and sockets it sees are only
# its own.
#
#     private_tmp "UNSHARE OPTIONS" TOOL... -- "$@"
#
# Outside, it checks the tools and re-runs the test inside `unshare OPTIONS` (which must make a
# user and a mount namespace); inside, it mounts a tmpfs over /tmp and leaves the test in a fresh
# folder there ($work) with $under_xvfb pointing at a copy of the script under test. The copy is
# made from a descriptor opened before the mount: the checkout may live under /tmp, and the mount
# hides it (and the folder the test was started in) for the rest of the test.
#
# What is missing (a tool, a namespace, the mount) fails the test with the reason, in CI or not:
# scripts/install-deps installs every tool, and a test that cannot isolate itself has tested
# nothing.
private_tmp() {
    local options=$1 tool
    shift
    local tools=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        tools+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    if [ "${1:-}" != --inside ]; then
        for tool in "${tools[@]}" unshare; do
            if ! command -v "$tool" >/dev/null 2>&1; then
                echo "FAIL: $tool not found (scripts/install-deps installs it)" >&2
                exit 1
            fi
        done
        local why
        # shellcheck disable=SC2086 # the options are words of their own
        if ! why=$(unshare $options true 2>&1); then
            echo "FAIL: no private namespaces can be made here (unshare $options): $why" >&2
            exit 1
        fi
        # shellcheck disable=SC2086
        exec unshare $options "$0" --inside
    fi
    exec 9<"$under_xvfb" || exit 1
    local why
    if ! why=$(mount -t tmpfs tmpfs /tmp 2>&1); then
        echo "FAIL: no private /tmp can be mounted in the namespace: $why" >&2
        exit 1
    fi
    mkdir -m 1777 /tmp/.X11-unix
    work=$(mktemp -d)
    cat <&9 >"$work/under-xvfb"
    exec 9<&-
    under_xvfb=$work/under-xvfb
    cd "$work" || exit 1
}
