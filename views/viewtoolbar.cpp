/*
 * Builds the horizontal strip of push buttons that sits above a switch view: revert, load and save
 * on the left, an expanding spacer, then a close button at the right edge. A local helper creates
 * each button with its object name, label and tooltip. The order of the addWidget calls, not the
 * order of creation, sets the visible order. The owner reaches the buttons through the public
 * members to wire their clicks and to show or hide them.
 */
#include "views/viewtoolbar.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const char* text, const char* tip)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Buttons take no keyboard focus, so a click on one does not pull focus away from the view
    // below.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(false);
    button->setToolTip(QString::fromLatin1(tip));
    return button;
}

} // namespace

ViewToolbar::ViewToolbar(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    // MinimumExpanding lets the strip widen with the window, while Maximum holds it to its hinted
    // height.
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);

    myLayout = new QHBoxLayout(this);
    myLayout->setObjectName(QStringLiteral("myLayout"));
    myLayout->setContentsMargins(2, 2, 2, 2);
    myLayout->setSpacing(5);

    savePresetButton = makeButton(this, "savepresetbutton", "Save To Switch",
                                  "Save current configuration to an internal switch memory location.");
    loadPresetButton = makeButton(this, "loadpresetbutton", "Load From Switch",
                                  "Load a configuration from an internal switch memory location.");
    revertButton = makeButton(this, "revertbutton", "Default Matrix",
                              "Revert the switch to it's default matrix configuration, as though it was just powered on.");
    // Reading the version string has no action yet: the button stays out of
    // the strip.
    versionStringButton = makeButton(this, "versionstringbutton", "ID String",
                                     "Read and display the switch's versionstring.");
    versionStringButton->hide();
    closeViewButton = makeButton(this, "closeviewbutton", "Close", "Close the view.");
    closeViewButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Close starts hidden and appears only if the owner shows it; the version button is never
    // added to the layout at all.
    closeViewButton->hide();

    myLayout->addWidget(revertButton);
    myLayout->addWidget(loadPresetButton);
    myLayout->addWidget(savePresetButton);
    // The expanding spacer takes all spare width, which keeps the first three buttons on the left
    // and pushes Close to the right edge.
    myLayout->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    myLayout->addWidget(closeViewButton);
}
