export const version = '@VERSION@';
export {ready, translate, translateDetailed, translateDeep, levelBudget, TranslationError};
