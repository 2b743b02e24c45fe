export { MarkdownAnswer, type MarkdownAnswerProps } from './MarkdownAnswer';
