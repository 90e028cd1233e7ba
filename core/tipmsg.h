#pragma once
// Message helper made on the stack: shows a text (logging it first) or asks OK/Cancel.
#include <string>

class CTipMsg {
public:
    // Logs the text (level 1 "[Error]" when bError, else level 0), then shows it with OK (an error message
    // when bError).
    void ShowMsg(const std::string& text, bool bError = false);
    // True on OK. The question is not logged.
    bool AskOkCancel(const std::string& text);
};

// The refusal of a field that holds no valid value: "参数无效: <label>, 参数未应用", shown as an error.
void ShowInvalidParMsg(const std::string& label);
