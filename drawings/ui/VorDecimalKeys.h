// The key filter of the settings dialogs' number fields: digits and editing
// keys pass, a point or a comma becomes the locale's decimal mark and is
// refused when the text already holds one, an exponent ("1e2", "2,5e-1")
// passes in fields with decimals; Enter always passes.
#pragma once

class QLineEdit;

// Filters the keys typed into Edit for as long as it lives; without
// AllowDecimal no decimal mark is taken at all.
void InstallDecimalKeyFilter(QLineEdit *Edit, bool AllowDecimal = true);
