# Turns one page of the documentation into a bash script that does what the
# page shows, in the page's order. Every block's text goes to the file
# BLOCKS/N (N counts the page's blocks from 1); BLOCKS/index lists them, one
# line each: N, kind (sh, file, output, shown, skipped), the line of the
# opening fence, and the path, command or reason; BLOCKS/run_from holds the
# folder the page's commands start in ("." unless the page says "..").
#
#   awk -v page=NAME -v blocks=FOLDER -f page_script.awk PAGE > SCRIPT
#
# What a page may hold (docs/testing.md explains it to the reader):
#   ```sh                      commands, run as written
#   ```LANG PATH               a file, written to PATH (relative, no "..")
#   ``` or ```text             text shown; after <!-- output of: COMMAND -->
#                              exactly what COMMAND prints, CR removed
#   <!-- not run: REASON -->   right before any block: it is left out
#   <!-- run from: .. -->      anywhere: the commands start in the folder that
#                              holds the checkout as pcdemo/, not in the checkout
# Any other block, a directive that leads to no block, an indented fence or a
# block never closed is an error: the page cannot be run as written.

function fail(line, message) {
    printf "%s:%d: %s\n", page, line, message > "/dev/stderr"
    failed = 1
    exit 1
}

function quoted(text) {
    gsub(/'/, "'\"'\"'", text)
    return "'" text "'"
}

function safe_path(path) {
    return path ~ /^[A-Za-z0-9_.+-][A-Za-z0-9_.+\/-]*$/ && path !~ /(^|\/)\.\.(\/|$)/
}

function directive(    text) {
    if (pending != "") fail(NR, "two directives for one block")
    text = $0
    if (match(text, /^<!-- not run: [^ ].* -->[ \t]*$/)) {
        pending = "skipped"
        sub(/^<!-- not run: /, "", text)
    } else if (match(text, /^<!-- output of: [^ ].* -->[ \t]*$/)) {
        pending = "output"
        sub(/^<!-- output of: /, "", text)
    } else if (match(text, /^<!-- run from: (\.|\.\.) -->[ \t]*$/)) {
        sub(/^<!-- run from: /, "", text)
        sub(/ -->[ \t]*$/, "", text)
        runFrom = text
        return
    } else {
        fail(NR, "write <!-- not run: REASON -->, <!-- output of: COMMAND --> or <!-- run from: .. -->")
    }
    sub(/ -->[ \t]*$/, "", text)
    pendingText = text
    pendingLine = NR
}

function open_block(    info, words, n) {
    info = substr($0, 4)
    gsub(/^[ \t]+|[ \t]+$/, "", info)
    n = split(info, words, /[ \t]+/)
    count++
    blockFile = blocks "/" count
    blockLine = NR
    key = ""
    if (pending == "skipped") {
        kind = "skipped"
        key = pendingText
    } else if (n == 0 || (n == 1 && words[1] == "text")) {
        kind = pending == "output" ? "output" : "shown"
        key = pending == "output" ? pendingText : ""
    } else if (pending == "output") {
        fail(NR, "an output is a block of ``` or ```text alone")
    } else if (n == 1 && words[1] == "sh") {
        kind = "sh"
    } else if (n == 2) {
        if (!safe_path(words[2])) fail(NR, "a file's path is relative, without \"..\" or odd characters: " words[2])
        kind = "file"
        key = words[2]
    } else {
        fail(NR, "a block that cannot be run (```" info "```): make it ```sh or ```LANG PATH, or say why it is not run with <!-- not run: REASON -->")
    }
    pending = ""
    inBlock = 1
    printf "" > blockFile
}

function close_block() {
    close(blockFile)
    inBlock = 0
    printf "%d\t%s\t%d\t%s\n", count, kind, blockLine, key > (blocks "/index")
    where = quoted(page ":" blockLine)
    if (kind == "sh") {
        print "docs_block " where
        print "source \"$docs_blocks/" count "\""
    } else if (kind == "file") {
        print "docs_block " where
        print "docs_write " quoted(key) " \"$docs_blocks/" count "\""
    } else if (kind == "output") {
        print "docs_block " where
        print "docs_output \"$docs_blocks/" count "\" " quoted(key)
    }
}

BEGIN {
    count = 0
    inBlock = 0
    pending = ""
    runFrom = "."
    printf "" > (blocks "/index")
}

inBlock && /^```[ \t]*$/ { close_block(); next }
inBlock { print > blockFile; next }
/^[ \t]+```/ { fail(NR, "an indented fence: start every fence at the start of its line") }
/^````/ { fail(NR, "a fence of more than three backticks") }
/^```/ { open_block(); next }
/^<!--[ \t]*(not run|output of|run from)/ { directive(); next }
/^[ \t]*$/ { next }
pending != "" { fail(pendingLine, "this directive leads to no block") }

END {
    if (failed) exit 1
    if (inBlock) fail(blockLine, "a block that is never closed")
    if (pending != "") fail(pendingLine, "this directive leads to no block")
    print runFrom > (blocks "/run_from")
}
