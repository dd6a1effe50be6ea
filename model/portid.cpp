/*
 * Stores a port's kind and number, and caches its identity text until either of them changes.
 */
#include "model/portid.h"

#include <algorithm>

int PortIdObj::GetNumber() const { return m_number; }
int PortIdObj::GetType() const { return m_type; }
bool PortIdObj::IsInput() const { return m_type == InputType; }
bool PortIdObj::IsOutput() const { return m_type == OutputType; }
bool PortIdObj::IsGenericPort() const { return m_type == GenericType; }
QString PortIdObj::GetTypeName() const { return TypeName(m_type); }

QString PortIdObj::TypeName(int type)
{
    switch (type) {
    case GenericType: return QStringLiteral("Port");
    case InputType: return QStringLiteral("Input");
    case OutputType: return QStringLiteral("Output");
    default: return QStringLiteral("NoType");
    }
}

void PortIdObj::StoreType(int type)
{
    m_type = type;
    m_idTextStale = true;
}

void PortIdObj::StoreNumber(int number)
{
    m_number = number;
    m_idTextStale = true;
}

// The type is stored raw, then the number goes through the virtual SetNumber, so it is clamped (70
// gives 64) and an override of SetNumber takes part.
PortIdObj& PortIdObj::SetTypeAndNumber(int type, int number)
{
    StoreType(type);
    return SetNumber(number);
}

PortIdObj& PortIdObj::SetNumber(int number)
{
    StoreNumber(std::clamp(number, 0, int(MaxNumber)));
    return *this;
}

// Keeps the current number as stored, even an unclamped one left by a Make* call.
PortIdObj& PortIdObj::SetType(int type) { return Store(type, m_number); }

PortIdObj& PortIdObj::Store(int type, int number)
{
    StoreType(type);
    StoreNumber(number);
    return *this;
}

// Every Clear and Make call ends in Store, so each one marks the identity text stale.
PortIdObj& PortIdObj::ClearNumber() { return Store(m_type, 0); }
PortIdObj& PortIdObj::ClearType() { return Store(GenericType, m_number); }
PortIdObj& PortIdObj::MakeGenericPort(int number) { return Store(GenericType, number); }
PortIdObj& PortIdObj::MakeGenericPort() { return Store(GenericType, m_number); }
PortIdObj& PortIdObj::MakeInput(int number) { return Store(InputType, number); }
PortIdObj& PortIdObj::MakeInput() { return Store(InputType, m_number); }
PortIdObj& PortIdObj::MakeOutput(int number) { return Store(OutputType, number); }
PortIdObj& PortIdObj::MakeOutput() { return Store(OutputType, m_number); }

// Rebuilt only after StoreType or StoreNumber has marked it stale; with the base type name, type 2
// and number 3 give "Output 3".
QString PortIdObj::GetIdText() const
{
    if (m_idTextStale) {
        // Built through the virtual type name, so a fixed-type port names
        // its own kind.
        m_idText = QStringLiteral("%1 ").arg(GetTypeName()) + QString::number(m_number);
        m_idTextStale = false;
    }
    return m_idText;
}
