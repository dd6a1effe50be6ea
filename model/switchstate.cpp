/*
 * Builds a switch record from its comport and switch number only.
 */
#include "model/switchstate.h"

SwitchState::SwitchState(int comport, int switchNumber)
    : comport(comport), switchNumber(switchNumber)
{
}
