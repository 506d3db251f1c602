# What the documentation's tests share: the checks of a page's links, and
# the script that does what a page shows (page_script.awk writes it).
# Sourced with docs_here set to this folder and docs_source to the checkout.

# Links: a file inside the checkout, and a heading of it when one is named.
docs_check_links() {
    local page=$1 status=0 line target file anchor path
    while IFS=$'\t' read -r line target; do
        case $target in *://* | mailto:*) continue ;; esac
        file=${target%%#*}
        anchor=
        [[ $target == *'#'* ]] && anchor=${target#*#}
        path=$docs_source/$page
        [ -n "$file" ] && path=$(dirname "$docs_source/$page")/$file
        if [ ! -e "$path" ] || [[ $(realpath -m "$path") != "$docs_source"/* ]]; then
            echo "$page:$line: the link $target leads to no file of the checkout" >&2
            status=1
        elif [ -n "$anchor" ] && ! awk -f "$docs_here/anchors.awk" "$path" | grep -qxF -- "$anchor"; then
            echo "$page:$line: the link $target leads to no heading" >&2
            status=1
        fi
    done < <(awk -f "$docs_here/links.awk" "$docs_source/$page")
    return $status
}

# The index's table has a row for every page of docs/, so that the reader's
# order takes them all.
docs_check_index() {
    local page=$1 status=0 other
    for other in "$docs_source"/docs/*.md; do
        other=docs/${other##*/}
        [ "$other" = docs/README.md ] && continue
        if ! docs_reading_order | grep -qxF -- "$other"; then
            echo "$page: the index's table has no row for $other" >&2
            status=1
        fi
    done
    return $status
}

# The pages in the order a reader takes them: the README, the index, then
# the pages in the order of the index's table (a row per page, its link
# first).
docs_reading_order() {
    echo README.md
    echo docs/README.md
    sed -n 's/^| \[[^]]*\](\([a-z0-9_-]*\.md\)) |.*/\1/p' "$docs_source/docs/README.md" |
        grep -vxF README.md | awk '!seen[$0]++ { print "docs/" $0 }'
}

# The script of one page, its blocks in the folder BLOCKS.
docs_write_script() {
    local page=$1 blocks=$2
    printf 'set -eu\ndocs_blocks=%q\n' "$blocks"
    cat <<'SCRIPT_END'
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
SCRIPT_END
    awk -v page="$page" -v blocks="$blocks" -f "$docs_here/page_script.awk" "$docs_source/$page"
}

# One line about what a page's run did, and the blocks it left out.
docs_summary() {
    local page=$1 blocks=$2
    awk -F '\t' -v page="$page" '
        { kinds[$2]++ }
        $2 == "skipped" { skipped = skipped sprintf("\n  line %d: %s", $3, $4) }
        END {
            printf "docs: %s: %d command blocks run, %d files written, %d outputs checked, %d shown, %d not run%s\n",
                page, kinds["sh"], kinds["file"], kinds["output"], kinds["shown"], kinds["skipped"], skipped
        }' "$blocks/index"
}
