/** The second place a refusal refers to, such as the "(" an input left open. */
export interface RelatedPlace {
    line: number;
    column: number;
    /** Its own words, such as "to match this '('". */
    text: string;
}

/** A refused input: why, and where (1-based; columns count characters). */
export declare class TranslationError extends Error {
    /** The reason's stable name, such as "unclosed-parenthesis" or "nested-too-deeply". */
    readonly code: string;
    /** The reason in a few English words, such as "expected ')' or an operator". */
    readonly reason: string;
    readonly line: number;
    readonly column: number;
    /** Whether the input ended where more was expected. */
    readonly stopsAtEnd: boolean;
    readonly related: RelatedPlace | null;
}

/** An accepted input that was most likely mistyped, such as "sin x", read as the name sinx. */
export interface TranslationWarning {
    /** The warning's stable name, such as "spaces-join-names". */
    code: string;
    line: number;
    column: number;
    text: string;
}

export type TranslationOutcome =
    | {ok: true; postfix: string; warning: TranslationWarning | null}
    | {
          ok: false;
          code: string;
          reason: string;
          line: number;
          column: number;
          stopsAtEnd: boolean;
          related: RelatedPlace | null;
      };

export interface ReadyOptions {
    /** Nested constructs taken before "nested too deeply"; by default sized for this thread. */
    levelBudget?: number;
}

/** The translator's version, such as "2.1.0". */
export declare const version: string;

/** Loads the translator; call it once and await it before the functions below. */
export declare function ready(options?: ReadyOptions): Promise<void>;

/** The postfix text of an infix input (a string, or UTF-8 bytes); throws TranslationError. */
export declare function translate(text: string | Uint8Array): string;

/** Like translate, but never throws: the outcome says what became of the input. */
export declare function translateDetailed(text: string | Uint8Array): TranslationOutcome;

/** Translates input nested deeper than a thread's stack allows, in a Worker of its own (Node). */
export declare function translateDeep(text: string | Uint8Array): Promise<string>;

/** How many nested constructs the translator takes on this thread. */
export declare function levelBudget(): number;
