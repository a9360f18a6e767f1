// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The drawing toolkit in one include.
#pragma once

#include "vstguibase.h"
#include "cbuttonstate.h"
#include "cfont.h"
#include "cbitmap.h"
#include "cdrawcontext.h"
#include "cview.h"
#include "ccontrol.h"
#include "canimknob.h"
#include "chorizontalswitch.h"
#include "cbuttons.h"
#include "cvumeter.h"
#include "ctextlabel.h"
#include "vstguieditorinterface.h"
#include "cframe.h"
