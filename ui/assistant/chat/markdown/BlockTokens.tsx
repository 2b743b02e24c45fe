// Block Markdown (paragraphs, headings, lists, quotes, tables, code) as React nodes.
import type { ReactNode } from 'react';
import type { MarkedToken, Token, Tokens } from 'marked';
import { CodeBlock } from './CodeBlock';
import { decodeEntities } from './entities';
import { InlineTokens, RawHtml, TaskBox } from './InlineTokens';

const HEADINGS = ['h1', 'h2', 'h3', 'h4', 'h5', 'h6'] as const;

export function BlockTokens({ tokens }: { tokens: Token[] }) {
  return <>{tokens.map((token, index) => <BlockToken key={index} token={token} />)}</>;
}

export function BlockToken({ token }: { token: Token }): ReactNode {
  const known = token as MarkedToken;
  switch (known.type) {
    case 'space':
    case 'def':
      return null;
    case 'paragraph':
      return <p><InlineTokens tokens={known.tokens} /></p>;
    case 'text':
      return known.tokens ? <InlineTokens tokens={known.tokens} /> : decodeEntities(known.text);
    case 'heading': {
      const Heading = HEADINGS[Math.min(Math.max(known.depth, 1), 6) - 1];
      return <Heading className="kelt-md-heading"><InlineTokens tokens={known.tokens} /></Heading>;
    }
    case 'code':
      return <CodeBlock code={known.text} info={known.lang} />;
    case 'blockquote':
      return <blockquote><BlockTokens tokens={known.tokens} /></blockquote>;
    case 'list':
      return <List list={known} />;
    case 'table':
      return <Table table={known} />;
    case 'hr':
      return <hr />;
    case 'html':
      return <div className="kelt-md-raw-html"><RawHtml html={known.text} /></div>;
    case 'checkbox':
      return <TaskBox checked={known.checked} />;
    default:
      return <p>{token.raw}</p>;
  }
}

function List({ list }: { list: Tokens.List }) {
  const items = list.items.map((item, index) => (
    <li key={index} className={item.task ? 'kelt-md-task-item' : undefined}>
      <BlockTokens tokens={item.tokens} />
    </li>
  ));
  if (!list.ordered) return <ul>{items}</ul>;
  return <ol start={list.start === '' ? undefined : list.start}>{items}</ol>;
}

function Table({ table }: { table: Tokens.Table }) {
  const cell = (cell: Tokens.TableCell, index: number) => {
    const Cell = cell.header ? 'th' : 'td';
    return (
      <Cell key={index} style={cell.align ? { textAlign: cell.align } : undefined}>
        <InlineTokens tokens={cell.tokens} />
      </Cell>
    );
  };
  return (
    <div className="kelt-md-table-wrap">
      <table>
        <thead>
          <tr>{table.header.map(cell)}</tr>
        </thead>
        <tbody>
          {table.rows.map((row, index) => (
            <tr key={index}>{row.map(cell)}</tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
