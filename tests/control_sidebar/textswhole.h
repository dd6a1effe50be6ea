// Checks that a shown window's texts are whole, and keeps its picture.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

// Every label, button and check box of a shown window is at least as wide
// and high as its text needs; writes the window's picture to SHOTS_DIR
// when that is set.
inline void CheckTextsWhole(QWidget* window, const QString& shotName)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            QSize need = w->minimumSizeHint();
            // A push button's hint holds the style's smallest button; what
            // counts is that the text fits inside its margins.
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                const QString text = QString(button->text()).remove('&');
                need.setWidth(button->fontMetrics().horizontalAdvance(text)
                              + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button));
            }
            QVERIFY2(w->width() >= need.width() && w->height() >= need.height(),
                     qPrintable(QStringLiteral("%1 %2x%3 < %4x%5")
                                    .arg(w->objectName(), QString::number(w->width()),
                                         QString::number(w->height()), QString::number(need.width()),
                                         QString::number(need.height()))));
        }
    }
    const QString dir = qEnvironmentVariable("SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(window->grab().save(dir + '/' + shotName + ".png"));
    }
}

