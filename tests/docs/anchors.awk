# Prints the anchor of every heading of a Markdown page outside its code, as
# GitHub makes it: lower case, without punctuation, spaces as hyphens.
/^```/ { inBlock = !inBlock; next }
inBlock { next }
/^#+ / {
    anchor = tolower($0)
    sub(/^#+ +/, "", anchor)
    gsub(/[^a-z0-9 _-]/, "", anchor)
    gsub(/ /, "-", anchor)
    print anchor
}
