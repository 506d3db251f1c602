# Prints the links of a Markdown page outside its code, one per line: the
# line number, a tab, and the target as written.
/^```/ { inBlock = !inBlock; next }
inBlock { next }
{
    text = $0
    gsub(/`[^`]*`/, "", text)
    if (match(text, /^\[[^]]+\]:[ \t]+[^ \t]+/)) {
        target = substr(text, RSTART, RLENGTH)
        sub(/^\[[^]]+\]:[ \t]+/, "", target)
        print NR "\t" target
        next
    }
    while (match(text, /\]\([^) \t]+\)/)) {
        print NR "\t" substr(text, RSTART + 2, RLENGTH - 3)
        text = substr(text, RSTART + RLENGTH)
    }
}
