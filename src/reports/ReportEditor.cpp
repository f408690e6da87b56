#include "reports/ReportEditor.h"
