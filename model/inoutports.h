// The two concrete port kinds. Their type is fixed: every call that would
// set another type keeps theirs, and every call with a number clamps it.
#pragma once

#include "model/port.h"

template <int FixedType>
class FixedTypePort : public Port {
public:
    using Port::operator=;

    int GetType() const override { return FixedType; }
    bool IsInput() const override { return FixedType == InputType; }
    bool IsOutput() const override { return FixedType == OutputType; }
    bool IsGenericPort() const override { return FixedType == GenericType; }
    QString GetTypeName() const override { return TypeName(FixedType); }

    PortIdObj& SetTypeAndNumber(int, int number) override { return KeepTypeSetNumber(number); }
    PortIdObj& SetType(int) override { return KeepType(); }
    PortIdObj& ClearType() override { return KeepType(); }
    PortIdObj& MakeGenericPort() override { return KeepType(); }
    PortIdObj& MakeInput() override { return KeepType(); }
    PortIdObj& MakeOutput() override { return KeepType(); }
    PortIdObj& MakeGenericPort(int number) override { return KeepTypeSetNumber(number); }
    PortIdObj& MakeInput(int number) override { return KeepTypeSetNumber(number); }
    PortIdObj& MakeOutput(int number) override { return KeepTypeSetNumber(number); }

protected:
    FixedTypePort() { StoreType(FixedType); }
    FixedTypePort(const FixedTypePort&) = default;
    FixedTypePort& operator=(const FixedTypePort&) = default;

private:
    PortIdObj& KeepType()
    {
        StoreType(FixedType);
        return *this;
    }
    PortIdObj& KeepTypeSetNumber(int number)
    {
        StoreType(FixedType);
        return SetNumber(number);
    }
};

// An input (CPU) port, named "In/Cpu" when new.
class InputPort : public FixedTypePort<PortIdObj::InputType> {
public:
    using Port::operator=;
    InputPort() { SetName(QStringLiteral("In/Cpu")); }
};

// An output (user) port, named "Out/User" when new.
class OutputPort : public FixedTypePort<PortIdObj::OutputType> {
public:
    using Port::operator=;
    OutputPort() { SetName(QStringLiteral("Out/User")); }
};
