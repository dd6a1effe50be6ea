// The name a port is shown by; names exist on the control side only.
#pragma once

#include <QString>

class NameObj {
public:
    NameObj() = default;
    virtual ~NameObj() = default;

    virtual QString GetName() const;
    virtual NameObj& SetName(const QString& name);

private:
    QString m_name;
};
