// The main window's own pictures, drawn as XPM images.
#include "control/mainwindowicons.h"

namespace {

// Two screens joined by a cable.
const char* const kConnectionXpm[] = {
    "16 16 8 1",
    ". c None",
    "# c #000000",
    "w c #FFFFFF",
    "b c #000080",
    "g c #808080",
    "y c #C0A000",
    "r c #C00000",
    "c c #3070D0",
    "................",
    "#######.........",
    "#wwwww#.........",
    "#wbbbw#.........",
    "#wbbbw#.........",
    "#wwwww#.........",
    "###g###.........",
    ".#ggg#..........",
    "...y............",
    "...yyyyyyyy.....",
    "..........y.....",
    ".........#######",
    ".........#wbbbw#",
    ".........#wbbbw#",
    ".........###g###",
    "........#ggggg#.",
};

// A stack of windows with a red cross.
const char* const kCloseAllXpm[] = {
    "32 32 8 1",
    ". c None",
    "# c #000000",
    "w c #FFFFFF",
    "b c #000080",
    "g c #808080",
    "y c #C0A000",
    "r c #C00000",
    "c c #3070D0",
    "................................",
    ".####################...........",
    ".#bbbbbbbbbbbbbbbbbb#...........",
    ".#bbbbbbbbbbbbbbbbbb#...........",
    ".#bbbbbbbbbbbbbbbbbb#...........",
    ".########################.......",
    ".#www#bbbbbbbbbbbbbbbbbb#.......",
    ".#www#bbbbbbbbbbbbbbbbbb#.......",
    ".#www#bbbbbbbbbbbbbbbbbb#.......",
    ".#www########################...",
    ".#www#www#bbbbbbbbbbbbbbbbbb#g..",
    ".#www#www#bbbbbbbbbbbbbbbbbb#g..",
    ".#www#www#bbbbbbbbbbbbbbbbbb#g..",
    ".#www#www####################g..",
    ".#www#www#wwwwwwwwwwwwwwwwww#g..",
    ".#www#www#wwwwwwwwwwwwwwwwww#g..",
    ".#####www#wwwwwwwwwwwwwwwwww#g..",
    ".....#www#wwwwwwwwwwwwwwwwww#g..",
    ".....#www#wwwwwwwwwwwwwwwwww#g..",
    ".....#www#wwwwwwwwwrrwwwwwww#rr.",
    ".....#####wwwwwwwwwwrrwwwwwwrr..",
    ".........#wwwwwwwwwwwrrwwwwrrg..",
    ".........#wwwwwwwwwwwwrrwwrr#g..",
    ".........#wwwwwwwwwwwwwrrrrw#g..",
    ".........###############rr###g..",
    "..........gggggggggggggrrrrggg..",
    "......................rr..rr....",
    ".....................rr....rr...",
    "....................rr......rr..",
    "...................rr........rr.",
    "................................",
    "................................",
};

} // namespace

// Parses the XPM rows anew on each call and returns the pixmap by value. The Connect menu and the
// toolbar each wrap their own copy in a QIcon.
QPixmap ConnectionIcon()
{
    // QPixmap needs the GUI application to exist, so this can run only after it has been created.
    return QPixmap(kConnectionXpm);
}

// Called again each time the Views menu is about to show, because that menu is rebuilt, so this
// picture is parsed at every opening as well as once for the toolbar.
QPixmap CloseAllIcon()
{
    return QPixmap(kCloseAllXpm);
}
