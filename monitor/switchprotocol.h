#pragma once
// The serial switch command protocol: command texts and answer parsers.
#include "monitor/switchcommands.h"
#include "monitor/switchreplies.h"
