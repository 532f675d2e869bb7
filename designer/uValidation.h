#pragma once
// An object without state or behaviour: the text interface makes one while it is open.
class TValidation
{
public:
    TValidation() = default;
    virtual ~TValidation() = default;
};
