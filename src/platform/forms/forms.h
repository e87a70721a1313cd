#pragma once
// The whole form layer: the control model, the application object and the
// user-input entry points. Backends live in their own headers.
#include "platform/forms/application.h"
#include "platform/forms/buttons.h"
#include "platform/forms/colors.h"
#include "platform/forms/component.h"
#include "platform/forms/containers.h"
#include "platform/forms/control.h"
#include "platform/forms/edits.h"
#include "platform/forms/events.h"
#include "platform/forms/file_lists.h"
#include "platform/forms/form.h"
#include "platform/forms/lists.h"
#include "platform/forms/scroll_bar.h"
#include "platform/forms/static_controls.h"
#include "platform/forms/timer.h"
#include "platform/forms/user_input.h"
