// The monitor's configuration dialog: the highest COM port to watch and the
// periods of the full scan (minutes) and of the known-switch scan (seconds).
// It only shows and returns the values; the caller stores them.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ISmConfig;
}

class SmConfig : public QDialog {
public:
    SmConfig(int maxComport, int fullScanMinutes, int knownScanSeconds,
             QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
             Qt::WindowFlags flags = {});
    ~SmConfig() override;

    // Fills the widgets from the held values.
    void InitWidgets();
    // Takes the held values from the widgets (after OK).
    void ReadValues();

    int GetMaxComport() const { return maxComport; }
    int GetFullScanFrequency() const { return fullScanFrequency; }
    int GetKnownScanFrequency() const { return knownScanFrequency; }

private:
    // Grows the dialog beyond the form's size where its texts need room.
    void FitToText();

    std::unique_ptr<Ui::ISmConfig> form;
    int maxComport;
    int fullScanFrequency;
    int knownScanFrequency;
};
