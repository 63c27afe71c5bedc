/*
 * Passes the call to Qt's application-wide beep, keeping the widget header here.
 */
#include "app/base/system_beep.h"

#include <QApplication>

namespace brindleaf {

void systemBeep() {
    QApplication::beep();
}

}  // namespace brindleaf
