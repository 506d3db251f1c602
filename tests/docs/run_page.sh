#!/usr/bin/env bash
# Tests one page of the documentation as written: every link leads to a file
# (and heading) of the checkout, every file the page shows is written, every
# command block runs and every output it states is what the command prints.
# It all happens in a scratch folder: a copy of the checkout named pcdemo/,
# whose build/ links to the real build. page_script.awk says what a page may
# hold; docs/testing.md tells the reader.
#
#   run_page.sh SOURCE_DIR BUILD_DIR DOS_BUILD_DIR PAGE   (PAGE relative to SOURCE_DIR)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$1" && pwd)
build_dir=$(realpath -m "$2")
dos_dir=$(realpath -m "$3")
page=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Links: a file inside the checkout, and a heading of it when one is named.
check_links() {
    local status=0 line target file anchor path
    while IFS=$'\t' read -r line target; do
        case $target in *://* | mailto:*) continue ;; esac
        file=${target%%#*}
        anchor=
        [[ $target == *'#'* ]] && anchor=${target#*#}
        path=$source_dir/$page
        [ -n "$file" ] && path=$(dirname "$source_dir/$page")/$file
        if [ ! -e "$path" ] || [[ $(realpath -m "$path") != "$source_dir"/* ]]; then
            echo "$page:$line: the link $target leads to no file of the checkout" >&2
            status=1
        elif [ -n "$anchor" ] && ! awk -f "$here/anchors.awk" "$path" | grep -qxF -- "$anchor"; then
            echo "$page:$line: the link $target leads to no heading" >&2
            status=1
        fi
    done < <(awk -f "$here/links.awk" "$source_dir/$page")
    return $status
}

# The index links every page of docs/.
check_index() {
    local status=0 other
    for other in "$source_dir"/docs/*.md; do
        other=${other##*/}
        [ "$other" = README.md ] && continue
        if ! awk -f "$here/links.awk" "$source_dir/$page" | cut -f 2 | sed 's/#.*//' | grep -qxF -- "$other"; then
            echo "$page: the index does not link docs/$other" >&2
            status=1
        fi
    done
    return $status
}

# The checkout as the page's reader has it: pcdemo/, a copy of the source
# tree (so that no command can write into it) without its git folder and
# build folders, with build/ holding links to the real build's files and the
# DOS build as build/dos.
arrange_checkout() {
    local checkout=$1 entry
    mkdir -p "$checkout/build"
    shopt -s dotglob nullglob
    for entry in "$source_dir"/*; do
        case ${entry##*/} in build | .git) continue ;; esac
        [ -e "$entry/CMakeCache.txt" ] && continue
        cp -R "$entry" "$checkout/"
    done
    for entry in "$build_dir"/*; do
        [ "${entry##*/}" = dos ] || ln -s "$entry" "$checkout/build/"
    done
    shopt -u dotglob nullglob
    ln -s "$dos_dir" "$checkout/build/dos"
}

write_script() {
    cat <<EOF
set -eu
docs_blocks=$scratch/blocks
EOF
    cat <<'EOF'
docs_current=
trap 'echo "docs: the block at $docs_current failed (status $?)" >&2' ERR
docs_block() { docs_current=$1; printf '\n== %s\n' "$1"; }
docs_write() { mkdir -p -- "$(dirname -- "$1")" && cp -- "$2" "$1"; }
docs_output() {
    if ! (eval "$2") >"$1.printed"; then
        echo "docs: $2 failed" >&2
        return 1
    fi
    if ! tr -d '\r' <"$1.printed" | diff -u --label "the page" --label "$2" "$1" - >&2; then
        return 1
    fi
}
EOF
    awk -v page="$page" -v blocks="$scratch/blocks" -f "$here/page_script.awk" "$source_dir/$page"
}

summary() {
    awk -F '\t' -v page="$page" '
        { kinds[$2]++ }
        $2 == "skipped" { skipped = skipped sprintf("\n  line %d: %s", $3, $4) }
        END {
            printf "docs: %s: %d command blocks run, %d files written, %d outputs checked, %d shown, %d not run%s\n",
                page, kinds["sh"], kinds["file"], kinds["output"], kinds["shown"], kinds["skipped"], skipped
        }' "$scratch/blocks/index"
}

check_links
[ "$page" != docs/README.md ] || check_index
mkdir "$scratch/blocks"
write_script >"$scratch/page.sh"
arrange_checkout "$scratch/work/pcdemo"
start=$scratch/work/pcdemo
[ "$(cat "$scratch/blocks/run_from")" = .. ] && start=$scratch/work
(cd "$start" && bash "$scratch/page.sh" </dev/null)
summary
