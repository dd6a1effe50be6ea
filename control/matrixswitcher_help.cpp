// The first-time guide, the manual viewer and the about box.

#include "control/matrixswitcher.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>

#include "common/helpbrowser.h"
#include "common/helpfolder.h"
#include "common/nestedloop.h"
#include "common/programicon.h"
#include "control/closekeys.h"

namespace {

// Rich text for the guide viewer, converted with fromLatin1, so it must hold only Latin-1
// characters.
const char kGuideText[] =
    "<h2>QNL Trevant</h2>"
    "<p><b>This guide is shown only once, when the program starts for the first time. "
    "Please take a moment to read it now.</b></p>"
    "<p><u>Useful Keyboard Shortcuts</u></p>"
    "<ul>"
    "<li><b>Ctrl-N</b> opens a network connection to a QNL Switch Monitor.</li>"
    "<li><b>Ctrl-L</b> launches the QNL Switch Monitor locally and connects to it.</li>"
    "<li><b>Ctrl-F4</b> closes the selected view.</li>"
    "<li><b>Ctrl-Tab</b> switches to another open view.</li>"
    "<li><b>F9</b> hides or shows the sidebar.</li>"
    "<li><b>F1</b> opens the manual.</li>"
    "<li><b>Shift-F1</b> shows this mini-help guide again.</li>"
    "<li><b>Ctrl-Q</b> quits the program.</li>"
    "<li><b>Alt-L</b>, <b>Alt-M</b> or <b>Alt-T</b>, with a switch selected in the sidebar, "
    "opens a line, matrix or table view of that switch.</li>"
    "</ul>"
    "<p>The program can be configured to launch the Switch Monitor on start-up. This causes "
    "a small delay while the monitor establishes communication with the switches. This "
    "option and the default views are changed with the Configure command of the "
    "\"Connect\" menu (Ctrl-F).</p>"
    "<p>If you have any questions, please call QNL technical support or visit the QNL web "
    "site.</p>";

// Rich text for the about box; QMessageBox::about shows it with the program icon as its picture.
const char kAboutText[] =
    "<h3>QNL Trevant</h3>"
    "<p>Watches and operates QNL KVM and audio matrix switches through the QNL Switch "
    "Monitor, on this machine and over the network.</p>";

// Shows a window that may be hidden, minimised or covered, on top.
void BringToFront(QWidget* window)
{
    // Clearing only the minimised bit keeps flags such as maximised. show() alone does not restore
    // a minimised window, and raise() lifts it above its siblings.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}

} // namespace

void MatrixSwitcher::ShowFirstTimeDialog()
{
    // The viewer and its frame are built once and kept. Closing only hides them, so later calls
    // reuse them and guideWindow is set whenever guideViewer is.
    if (!guideViewer) {
        guideViewer = new QTextBrowser(workspace);
        guideViewer->setObjectName(QStringLiteral("mini help guide viewer"));
        QPalette paper = guideViewer->palette();
        paper.setBrush(QPalette::Base, QBrush(QColor(255, 255, 255)));
        guideViewer->setPalette(paper);
        guideViewer->setHtml(QString::fromLatin1(kGuideText));
        guideViewer->setWindowTitle(QStringLiteral("Mini-Help"));
        guideViewer->setWindowIcon(ProgramIcon());
        // A frame without destructive close: closing it only hides it.
        guideWindow = workspace->addSubWindow(guideViewer);
        AddCloseKeys(guideWindow);
        guideWindow->setWindowTitle(QStringLiteral("Mini-Help"));
        guideWindow->setWindowIcon(ProgramIcon());
        // The frame sits at the workspace's top-left corner, 400 by 400 pixels, when first made.
        guideWindow->setGeometry(0, 0, 400, 400);
    }
    // The viewer is shown as well as its frame, because it may have been hidden together with it.
    guideViewer->show();
    // Asked for again, it comes out from behind the views.
    BringToFront(guideWindow);
    // Making it the active subwindow also gives it the keyboard focus.
    workspace->setActiveSubWindow(guideWindow);
}

void MatrixSwitcher::ShowManual()
{
    // Built once with no parent, so the manual is a top-level window outside the workspace.
    if (!helpViewer) {
        helpViewer = new HelpBrowser(nullptr);
        helpViewer->setObjectName(QStringLiteral("help file viewer"));
        QPalette paper = helpViewer->palette();
        paper.setBrush(QPalette::Base, QBrush(QColor(227, 224, 217)));
        helpViewer->setPalette(paper);
        // Kept hidden until the file is known to have loaded.
        helpViewer->hide();
        helpViewer->setWindowIcon(ProgramIcon());
        helpViewer->setWindowTitle(QStringLiteral("TVT Help File"));
        helpViewer->setSource(QUrl::fromLocalFile(HelpFolder() + "/pellorhelp.htm"));
        helpViewer->reload();
    }
    // helpFound turns true only after a load that passed the length check. From then on, calls
    // just bring the window forward without rereading the file.
    if (helpFound) {
        // Open behind other windows or not, it comes to the front.
        BringToFront(helpViewer);
        helpViewer->activateWindow();
        return;
    }
    // Until then the file is reread on every call, so a manual that appears after a failed attempt
    // is picked up.
    helpViewer->reload();
    // Text shorter than kMinHelpTextLength counts as a missing manual. The viewer stays hidden and
    // the next call tries again.
    if (helpViewer->toPlainText().length() < kMinHelpTextLength) {
        helpFound = false;
        helpViewer->hide();
        InNestedLoop([this] {
            return QMessageBox::information(this, QString::fromLatin1(kHelpNotFoundCaption),
                                            HelpNotFoundText(), QMessageBox::Ok);
        });
        return;
    }
    // Size and position are set only on the first successful showing; later calls return before
    // reaching here.
    helpViewer->resize(630, 470);
    helpViewer->move(0, 0);
    helpFound = true;
    BringToFront(helpViewer);
    helpViewer->activateWindow();
}

void MatrixSwitcher::About()
{
    // The loop object lasts through the modal about() call and ends with this function.
    NestedLoop loop;
    QMessageBox::about(this, QStringLiteral("QNL Trevant"), QString::fromLatin1(kAboutText));
}
