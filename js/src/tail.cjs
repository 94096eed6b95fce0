exports.version = '@VERSION@';
exports.ready = ready;
exports.translate = translate;
exports.translateDetailed = translateDetailed;
exports.translateDeep = translateDeep;
exports.levelBudget = levelBudget;
exports.TranslationError = TranslationError;
