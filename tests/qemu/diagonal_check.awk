# Compares DEMO.COM's diagonal in two pictures of the screen (see
# screen_check.sh):
#   awk -f diagonal_check.awk REPORT EXPECTED_POINTS POINTS
# REPORT is the text DEMO.COM wrote; the points files are what
# diagonal_points prints for the expected picture and for the one checked.
#
# The two PCs need not show the same palette: the check is that the points
# of each colour number (the point I has colour I mod 4) are one colour in
# each picture, the four colours distinct, colour 0 the background, and
# every point the colour its number has in the other picture. The fonts
# may differ, so a point is left out where the report writes a character
# over it after the diagonal is drawn (the five "Color at" lines): the
# firmware's teletype fills the character's whole 8 x 8 cell.
BEGIN {
    Columns = 40
    Rows = 25
}
function fail(what) { problems = problems "\n  " what }

# The report through a teletype of 40 columns: which cells the lines
# written after the diagonal cover.
FILENAME == ARGV[1] {
    late = $0 ~ /^Color at /
    for (k = 1; k <= length($0); ++k) {
        c = substr($0, k, 1)
        if (c == "\r") { column = 0; continue }
        if (late) covered[row, column] = 1
        if (++column == Columns) { column = 0; ++row }
    }
    ++row
    if (row >= Rows) scrolled = 1
    next
}
FILENAME == ARGV[2] && $1 == "point" { expected[$2] = $3; next }
FILENAME == ARGV[2] && $1 == "background" { expectedBackground = $2; next }
FILENAME == ARGV[3] && $1 == "point" { seen[$2] = $3; next }
FILENAME == ARGV[3] && $1 == "background" { seenBackground = $2; next }

END {
    if (scrolled) fail("the report scrolled the screen: the cells of its lines are not known")
    for (i = 0; i < 200; ++i) {
        if (!(i in expected) || !(i in seen)) { fail("point " i " is missing"); continue }
        if ((int((199 - i) / 8), int(i / 8)) in covered) { ++left_out; continue }
        ++compared
        number = i % 4
        if (!(number in expectedOf)) { expectedOf[number] = expected[i]; seenOf[number] = seen[i] }
        if (expected[i] != expectedOf[number] || seen[i] != seenOf[number]) {
            fail(sprintf("point %d: %s where the expected picture has %s; colour %d is %s there and %s here",
                         i, seen[i], expected[i], number, expectedOf[number], seenOf[number]))
        }
    }
    for (a = 0; a < 4; ++a) {
        if (!(a in seenOf)) { fail("no point of colour " a " was compared"); continue }
        for (b = 0; b < a; ++b) {
            if (seenOf[a] == seenOf[b]) fail("colours " a " and " b " look the same: " seenOf[a])
            if (expectedOf[a] == expectedOf[b]) fail("colours " a " and " b " look the same in the expected picture")
        }
    }
    if (seenOf[0] != seenBackground) fail("colour 0 is " seenOf[0] ", the background " seenBackground)
    if (expectedOf[0] != expectedBackground) fail("colour 0 is not the background in the expected picture")
    if (problems != "") { print "the diagonal differs:" problems; exit 1 }
    printf "the diagonal matches at %d of 200 points (%d under later text left out); colours 0-3: %s %s %s %s\n",
           compared, left_out, seenOf[0], seenOf[1], seenOf[2], seenOf[3]
}
