// One record of the port-name file: the names of one switch model (version
// string and counts) at one unit address.
#pragma once

#include <QString>
#include <QStringList>

struct NameFileRecord {
    int logicalAddress = 0;
    int inputs = 0;
    int outputs = 0;
    QStringList inputNames;   // input 1 first
    QStringList outputNames;  // output 1 first
    QString versionString;
};
