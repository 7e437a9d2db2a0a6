-- Tables that the table window creates, alters, rebuilds and writes scripts of. Sections, each
-- run by table_ddl_fixture.h:
--   @super    as the sandbox superuser, before the others (extensions, the file server, roles)
--   @owner    as the test role, which owns everything: schemas pre (what the tables use; kept
--             when a script replays), app (the tables, in creation order) and rf (tables a
--             rebuild refuses)
--   @grantor  as the superuser after @owner: a grant given by a role that is not the owner
-- @OWNER@ is the test role; @A@, @B@ and @ALICE@ are roles of this run (all quoted).

-- @super
CREATE EXTENSION btree_gist;
CREATE EXTENSION file_fdw;
CREATE SERVER kx_files FOREIGN DATA WRAPPER file_fdw;
GRANT USAGE ON FOREIGN SERVER kx_files TO @OWNER@;
CREATE ROLE @A@ NOLOGIN;
CREATE ROLE @B@ NOLOGIN;
CREATE ROLE @ALICE@ NOLOGIN;

-- @owner
CREATE SCHEMA pre;
CREATE SCHEMA app;
CREATE SCHEMA rf;

CREATE TYPE pre.mood AS ENUM ('sad', 'ok', 'x''); DROP TABLE t; --');
CREATE DOMAIN pre.posint AS integer CHECK (VALUE > 0);
CREATE TYPE pre.pair AS (x integer, "Y y" text);
CREATE FUNCTION pre.tf() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RETURN NEW;
END
$$;

-- The table the ALTER cases edit.
CREATE TABLE app.t (
    id integer CONSTRAINT pk_t PRIMARY KEY,
    name varchar(20),
    note text,
    qty integer
);
INSERT INTO app.t VALUES (1, 'O''Brien', 'abc', 5), (2, NULL, '12', NULL), (3, 'x', NULL, 7);

-- Every built-in family of types, and the values their texts are hardest to write for.
CREATE TABLE app.types (
    id integer PRIMARY KEY,
    c_smallint smallint,
    c_bigint bigint,
    c_numeric numeric,
    c_num_neg numeric(5,-2),
    c_real real,
    c_double double precision,
    c_money money,
    c_bool boolean,
    c_char char(3),
    c_varchar varchar(20),
    c_text text,
    c_qchar "char",
    c_name name,
    c_bytea bytea,
    c_date date,
    c_time time,
    c_time3 time(3),
    c_timetz timetz,
    c_ts timestamp,
    c_ts0 timestamp(0),
    c_tstz timestamptz,
    c_interval interval,
    c_uuid uuid,
    c_json json,
    c_jsonb jsonb,
    c_xml xml,
    c_inet inet,
    c_cidr cidr,
    c_macaddr macaddr,
    c_bit bit(5),
    c_varbit varbit,
    c_point point,
    c_box box,
    c_tsvector tsvector,
    c_range int4range,
    c_multirange int4multirange,
    c_oid oid,
    c_mood pre.mood,
    c_posint pre.posint,
    c_pair pre.pair,
    a_int integer[],
    a_varchar varchar(20)[],
    a_text text[]
);
INSERT INTO app.types VALUES
    (1, 32767, 9223372036854775807, 1.50, 12300, 1.5, 0.1, 1.50, true, 'ab', 'O''Brien', 'line 1
line 2 \ back', 'q', 'nm', '\x00ff', '2024-01-05', '00:00:00', '10:11:12.123', '10:11:12+05:30',
     '2024-01-05 10:11:12', '2024-01-05 00:00:00', '2024-01-05 10:11:12.5+09',
     '1 year 2 mons 3 days 04:05:06.789', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{"a": [1, "x''y"]}',
     '{"b": null}', '<a>x &amp; y</a>', '192.168.0.1', '10.0.0.0/8', '08:00:2b:01:02:03', B'10101',
     B'1', '(1.5,2)', '((0,0),(1,1))', 'a:1 fat:2', '[1,5)', '{[1,3),[5,8)}', 4294967295, 'x''); DROP TABLE t; --',
     7, ROW(1, 'it''s'), '{1,NULL,3}', '{"a b","c,d",NULL}', '{"","\"q\"","日本語"}'),
    (2, -32768, -9223372036854775808, 'NaN', -99900, 'NaN', '-Infinity', -0.01, false, '', '', '', ' ',
     '', '\x', 'infinity', '23:59:59.999999', '00:00:00', '00:00:00-09', '2024-01-05 10:11:12.123456',
     'infinity', '-infinity', '-1 days', '00000000-0000-0000-0000-000000000000', '[]', '[]', '', '::1',
     '::/0', '00:00:00:00:00:00', B'00000', B'', '(0,0)', '((0,0),(0,0))', '', 'empty', '{}', 0, 'sad',
     1, ROW(NULL, NULL), '{}', '{}', '{}'),
    (3, 0, 0, 'Infinity', 0, 'Infinity', 1e-300, 0, NULL, 'xyz', '日本語のテキスト', repeat('長い値', 40), NULL,
     NULL, '\x5c27', '0044-03-15 BC', NULL, NULL, NULL, '0044-03-15 12:00:00 BC', '2024-02-29 23:59:59',
     '1999-12-31 23:59:59.999999-08', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
     NULL, NULL, NULL, NULL, 'ok', NULL, NULL, NULL, NULL, NULL),
    (4, NULL, NULL, '-Infinity', NULL, '-Infinity', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
     '-infinity', NULL, NULL, NULL, '-infinity', NULL, 'infinity', NULL, NULL, NULL, NULL, NULL, NULL, NULL,
     NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- The full table: serial and now() defaults, a generated and a collated column, every kind of
-- constraint (a self reference among them), indexes of every method, triggers (one disabled),
-- a rule, policies with FORCE, grants, reloptions, a tablespace, quoted Japanese comments and a
-- column's storage. Column grants are rf.t_gr's: a table's privilege script holds table grants.
CREATE TABLE app.f (
    id serial,
    code text COLLATE "C" NOT NULL,
    amount numeric(10,2) DEFAULT 0 CONSTRAINT f_amount_check CHECK (amount >= 0),
    created timestamp with time zone DEFAULT now(),
    doubled numeric GENERATED ALWAYS AS (amount * 2) STORED,
    parent integer,
    note text,
    r int4range,
    CONSTRAINT pk_f PRIMARY KEY (id) WITH (fillfactor = 80) USING INDEX TABLESPACE kx_ts2,
    CONSTRAINT f_code_key UNIQUE (code) DEFERRABLE INITIALLY DEFERRED,
    CONSTRAINT f_parent_fk FOREIGN KEY (parent) REFERENCES app.f (id) ON DELETE SET NULL,
    CONSTRAINT f_r_excl EXCLUDE USING gist (r WITH &&)
) WITH (fillfactor = 90, autovacuum_enabled = false) TABLESPACE kx_ts2;
ALTER TABLE app.f ALTER COLUMN note SET STORAGE EXTERNAL;
ALTER TABLE app.f ALTER COLUMN code SET STATISTICS 500;
COMMENT ON TABLE app.f IS '全部の''表''';
COMMENT ON COLUMN app.f.note IS 'メモ "引用"';
COMMENT ON CONSTRAINT f_amount_check ON app.f IS '金額の検査';
CREATE INDEX f_note ON app.f (note) WHERE note IS NOT NULL;
CREATE INDEX f_lower ON app.f (lower(code) DESC NULLS LAST);
CREATE INDEX f_hash ON app.f USING hash (code);
CREATE INDEX f_gin ON app.f USING gin (to_tsvector('simple'::regconfig, note));
CREATE INDEX f_gist ON app.f USING gist (r);
CREATE INDEX f_brin ON app.f USING brin (created);
CREATE INDEX f_spgist ON app.f USING spgist (note);
CREATE TRIGGER tr1 BEFORE INSERT OR UPDATE ON app.f FOR EACH ROW EXECUTE FUNCTION pre.tf();
CREATE TRIGGER tr2 AFTER DELETE ON app.f FOR EACH ROW EXECUTE FUNCTION pre.tf();
ALTER TABLE app.f DISABLE TRIGGER tr2;
CREATE RULE f_keep AS ON DELETE TO app.f WHERE old.code = 'keep' DO INSTEAD NOTHING;
CREATE POLICY f_all ON app.f FOR ALL TO PUBLIC USING (true) WITH CHECK (true);
CREATE POLICY f_pos ON app.f AS RESTRICTIVE FOR SELECT TO @A@, @B@ USING (amount >= 0);
ALTER TABLE app.f ENABLE ROW LEVEL SECURITY;
ALTER TABLE app.f FORCE ROW LEVEL SECURITY;
GRANT SELECT ON app.f TO @A@ WITH GRANT OPTION;
GRANT SELECT, INSERT ON app.f TO PUBLIC;
GRANT UPDATE (note) ON app.f TO @B@ WITH GRANT OPTION;
GRANT REFERENCES (code), SELECT (note) ON app.f TO PUBLIC;
INSERT INTO app.f (code, amount, created, parent, note, r) VALUES
    ('a', 1.50, '2024-01-05 10:11:12+09', NULL, 'first', '[1,3)'),
    ('b', 0, '2024-01-06 00:00:00+00', 1, NULL, '[3,5)'),
    ('C', 12.25, '2024-01-07 23:59:59.5+00', 2, 'ノート', NULL);

-- A table with a key to app.f.
CREATE TABLE app.o (
    id integer PRIMARY KEY,
    f_id integer,
    CONSTRAINT o_f_fk FOREIGN KEY (f_id) REFERENCES app.f (id)
);
INSERT INTO app.o VALUES (1, 1), (2, 3), (3, NULL);

CREATE TABLE app.ident (
    id integer GENERATED ALWAYS AS IDENTITY (START WITH 100 INCREMENT BY 5),
    b bigint GENERATED BY DEFAULT AS IDENTITY,
    v text,
    PRIMARY KEY (id)
);
INSERT INTO app.ident (v) VALUES ('one'), ('two');

-- A partitioned table: its key and index, a partition and the default one.
CREATE TABLE app.pt (
    id integer NOT NULL,
    d date NOT NULL,
    v text CONSTRAINT pt_v_check CHECK (v <> ''),
    PRIMARY KEY (id, d)
) PARTITION BY RANGE (d);
CREATE INDEX pt_v ON app.pt (v);
CREATE TABLE app.pt_2024 PARTITION OF app.pt FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');
CREATE TABLE app.pt_def PARTITION OF app.pt DEFAULT;
INSERT INTO app.pt VALUES (1, '2024-03-01', 'in'), (2, '2030-01-01', 'out');
GRANT SELECT ON app.pt TO @B@;
GRANT UPDATE (v) ON app.pt TO @A@ WITH GRANT OPTION;

-- A child of two parents.
CREATE TABLE app.p1 (a integer, x text);
CREATE TABLE app.p2 (b integer, x text);
CREATE TABLE app.c2 (c integer NOT NULL, CONSTRAINT c2_c_check CHECK (c > 0)) INHERITS (app.p1, app.p2);
INSERT INTO app.p1 VALUES (10, 'parent only');
INSERT INTO app.c2 VALUES (1, 'child', 2, 3);

-- A foreign, an unlogged and a REPLICA IDENTITY FULL table.
CREATE FOREIGN TABLE app.ft (id integer NOT NULL, "Name" text OPTIONS (force_null 'true'))
    SERVER kx_files OPTIONS (filename '/dev/null', format 'csv');
GRANT SELECT ON app.ft TO PUBLIC;
GRANT SELECT ("Name") ON app.ft TO @B@;
CREATE UNLOGGED TABLE app.ul (id integer PRIMARY KEY, v text);
INSERT INTO app.ul VALUES (1, 'u');
CREATE TABLE app.rif (id integer, v text);
ALTER TABLE app.rif REPLICA IDENTITY FULL;
INSERT INTO app.rif VALUES (1, 'r');

-- Hostile names.
CREATE TABLE app."a""b;c" ("x""y" integer PRIMARY KEY, "select" text);
COMMENT ON TABLE app."a""b;c" IS 'it''s "quoted"';
INSERT INTO app."a""b;c" VALUES (1, 'a"b;c');
GRANT SELECT ("x""y"), UPDATE ("select") ON app."a""b;c" TO @A@;
CREATE TABLE app."Mixed Case" ("Id" integer, "Some Value" text DEFAULT 'it''s');
INSERT INTO app."Mixed Case" VALUES (1, 'M');
CREATE TABLE app."user" ("user" integer, "order" text);
INSERT INTO app."user" VALUES (1, 'u');
CREATE TABLE app."日本語" ("列名" integer PRIMARY KEY, "顧客名" varchar(40));
COMMENT ON COLUMN app."日本語"."顧客名" IS '顧客の名前';
INSERT INTO app."日本語" VALUES (1, '山田');

-- Tables whose rebuild is refused: under a view, a SETOF function, extended statistics; and a
-- table with a column grant and a grant by a role that is not the owner.
CREATE TABLE rf.t_del (a integer, b text);
CREATE VIEW rf."v w" AS SELECT a FROM rf.t_del;
CREATE TABLE rf.t_fn (a integer);
CREATE FUNCTION rf.rows_of() RETURNS SETOF rf.t_fn LANGUAGE sql AS $$ SELECT * FROM rf.t_fn $$;
CREATE TABLE rf.t_st (a integer, b integer);
CREATE STATISTICS rf.st ON a, b FROM rf.t_st;
CREATE TABLE rf.t_gr (a integer, note text);
GRANT INSERT (note) ON rf.t_gr TO @B@;
GRANT USAGE ON SCHEMA rf TO @ALICE@;
GRANT SELECT ON rf.t_gr TO @ALICE@ WITH GRANT OPTION;

-- @grantor
SET ROLE @ALICE@;
GRANT SELECT ON rf.t_gr TO @B@;
RESET ROLE;
