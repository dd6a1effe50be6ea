// Identity of a port: its kind (generic, input, output) and its 1-based
// number, with the identity text ("Input 3") that views show and that a
// dragged port tile carries.
#pragma once

#include <QString>

class PortIdObj {
public:
    enum { GenericType = 0, InputType = 1, OutputType = 2 };
    enum { MaxNumber = 64 };

    PortIdObj() = default;
    virtual ~PortIdObj() = default;

    virtual int GetNumber() const;
    virtual int GetType() const;
    virtual bool IsInput() const;
    virtual bool IsOutput() const;
    virtual bool IsGenericPort() const;
    virtual QString GetTypeName() const;
    // The setters that take a number clamp it to 0..MaxNumber, except the
    // plain Make* calls of this class, which store it as given.
    virtual PortIdObj& SetTypeAndNumber(int type, int number);
    virtual PortIdObj& SetNumber(int number);
    virtual PortIdObj& SetType(int type);
    virtual PortIdObj& ClearNumber();
    virtual PortIdObj& ClearType();
    virtual PortIdObj& MakeGenericPort(int number);
    virtual PortIdObj& MakeGenericPort();
    virtual PortIdObj& MakeInput(int number);
    virtual PortIdObj& MakeInput();
    virtual PortIdObj& MakeOutput(int number);
    virtual PortIdObj& MakeOutput();
    virtual QString GetIdText() const;

    // "Port", "Input", "Output", or "NoType" for any other type value.
    static QString TypeName(int type);

protected:
    // Raw stores for subclasses; both mark the identity text stale.
    void StoreType(int type);
    void StoreNumber(int number);

private:
    // Type and number as given, unclamped.
    PortIdObj& Store(int type, int number);

    mutable QString m_idText;
    mutable bool m_idTextStale = true;
    int m_number = 0;
    int m_type = GenericType;
};
