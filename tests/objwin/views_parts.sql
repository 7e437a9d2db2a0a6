-- Views, materialized views and partitioned tables that their windows show. Loaded by psql into
-- a database of its own, with the variables login and grp naming a login role and a group role
-- made for the run.

-- views

CREATE SCHEMA s;

CREATE TABLE s.base (
    id integer PRIMARY KEY,
    name varchar(20),
    "Note" text,
    at timestamp(3) with time zone,
    span interval day to second(2),
    price numeric(8, 2)
);
INSERT INTO s.base VALUES
    (1, 'one', 'it''s', '2024-01-02 03:04:05+00', '1 day', 1.50),
    (2, 'two', 'a;b', NULL, NULL, 20.00),
    (3, 'three', '三', NULL, NULL, NULL);

CREATE VIEW s.v_opt WITH (security_barrier = true, check_option = local) AS
    SELECT id, name AS c, "Note", at, span, price FROM s.base WHERE id > 0;
COMMENT ON VIEW s.v_opt IS 'the view''s comment';
COMMENT ON COLUMN s.v_opt.id IS 'it''s the key';
COMMENT ON COLUMN s.v_opt."Note" IS '備考';
GRANT SELECT ON s.v_opt TO :"grp" WITH GRANT OPTION;

CREATE VIEW s.v_inv WITH (security_invoker = true) AS SELECT id, name FROM s.base;

CREATE VIEW s.v_dep AS SELECT id, c FROM s.v_opt WHERE c <> 'x;y';

CREATE VIEW s.v_long AS SELECT
    id AS a_rather_long_column_name_number_01,
    id AS a_rather_long_column_name_number_02,
    id AS a_rather_long_column_name_number_03,
    id AS a_rather_long_column_name_number_04,
    id AS a_rather_long_column_name_number_05,
    id AS a_rather_long_column_name_number_06,
    id AS a_rather_long_column_name_number_07,
    id AS a_rather_long_column_name_number_08,
    id AS a_rather_long_column_name_number_09,
    id AS a_rather_long_column_name_number_10,
    id AS a_rather_long_column_name_number_11,
    id AS "A Rather Long Column Name ""12"""
FROM s.base;

CREATE SCHEMA "Mixed Case";
CREATE VIEW "Mixed Case"."v""1" AS
    SELECT id AS "Odd ""col""", $q$it's; $q$::text AS "select" FROM s.base;
COMMENT ON VIEW "Mixed Case"."v""1" IS 'a "quoted" name';
COMMENT ON COLUMN "Mixed Case"."v""1"."Odd ""col""" IS 'x''; DROP VIEW s.v_opt; --';

-- materialized views

-- The session's role is a member of grp, so that it may give grp a view it re-creates.
GRANT :"grp" TO CURRENT_USER;
GRANT CREATE, USAGE ON SCHEMA s TO :"grp";
GRANT SELECT ON s.base TO :"grp";

CREATE MATERIALIZED VIEW s.mv_full WITH (autovacuum_vacuum_threshold = 50, fillfactor = 70)
    TABLESPACE "kx ts" AS SELECT id, name, "Note", price FROM s.base WHERE id < 3;
COMMENT ON MATERIALIZED VIEW s.mv_full IS 'the view''s rows';
COMMENT ON COLUMN s.mv_full.name IS '名前';
COMMENT ON COLUMN s.mv_full."Note" IS 'it''s a note';
CREATE UNIQUE INDEX mv_full_id ON s.mv_full (id);
CREATE INDEX "mv_full Lower" ON s.mv_full (lower(name::text)) WHERE price > 1;
GRANT SELECT ON s.mv_full TO :"login";
ALTER MATERIALIZED VIEW s.mv_full CLUSTER ON mv_full_id;
ALTER MATERIALIZED VIEW s.mv_full OWNER TO :"grp";

CREATE MATERIALIZED VIEW s.mv_empty AS SELECT id, name FROM s.base WITH NO DATA;

CREATE MATERIALIZED VIEW s.mv_semi AS SELECT id, 'a;b'::text AS t FROM s.base WHERE "Note" <> 'a;b';

-- partitions
-- s.pr by range with a key, a CHECK, an index and a row trigger; its partitions: s.pr_2023
-- with an index and a statement trigger, s.pr_2024 divided by list, the default s.pr_def,
-- s.pr_2025 made alone and attached, s.pr_old detached; s.pl by list, s.ph by hash; s.child
-- of two parents; a chain of 102 inherited tables in schema deep; a trigger function in f.
CREATE SCHEMA f;
CREATE SCHEMA deep;
CREATE FUNCTION f.tf() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$;
CREATE FUNCTION f.st() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NULL; END$$;

CREATE TABLE s.pr (
    id integer NOT NULL,
    region text NOT NULL,
    "Amount it's" numeric CONSTRAINT pr_amount_chk CHECK ("Amount it's" >= 0),
    CONSTRAINT pr_pk PRIMARY KEY (id, region)
) PARTITION BY RANGE (id);
CREATE INDEX pr_region_idx ON s.pr (region, id);
CREATE TRIGGER pr_row BEFORE INSERT ON s.pr FOR EACH ROW EXECUTE FUNCTION f.tf();

CREATE TABLE s.pr_2023 PARTITION OF s.pr FOR VALUES FROM (2023) TO (2024);
CREATE INDEX pr_2023_expr ON s.pr_2023 (lower(region), id);
CREATE TRIGGER t1 AFTER INSERT ON s.pr_2023 FOR EACH STATEMENT EXECUTE FUNCTION f.st();

CREATE TABLE s.pr_2024 PARTITION OF s.pr FOR VALUES FROM (2024) TO (2025) PARTITION BY LIST (region);
CREATE TABLE s.pr_2024_east PARTITION OF s.pr_2024 FOR VALUES IN ('east');
CREATE TABLE s.pr_2024_west PARTITION OF s.pr_2024 FOR VALUES IN ('west');

CREATE TABLE s.pr_def PARTITION OF s.pr DEFAULT;

CREATE TABLE s.pr_2025 (id integer NOT NULL, region text NOT NULL, "Amount it's" numeric CONSTRAINT pr_amount_chk CHECK ("Amount it's" >= 0));
CREATE INDEX pr_2025_custom ON s.pr_2025 (region, id);
ALTER TABLE s.pr ATTACH PARTITION s.pr_2025 FOR VALUES FROM (2025) TO (2026);

CREATE TABLE s.pr_old PARTITION OF s.pr FOR VALUES FROM (2000) TO (2023);
ALTER TABLE s.pr DETACH PARTITION s.pr_old;

CREATE TABLE s.pl (id integer, kind text) PARTITION BY LIST (kind);
CREATE TABLE s.pl_a PARTITION OF s.pl FOR VALUES IN ('a', 'A');
CREATE TABLE s.pl_b PARTITION OF s.pl FOR VALUES IN ('b');

CREATE TABLE s.ph (id integer) PARTITION BY HASH (id);
CREATE TABLE s.ph_0 PARTITION OF s.ph FOR VALUES WITH (MODULUS 2, REMAINDER 0);
CREATE TABLE s.ph_1 PARTITION OF s.ph FOR VALUES WITH (MODULUS 2, REMAINDER 1);

CREATE TABLE s.p1 (a integer);
CREATE TABLE s.p2 (b text);
CREATE TABLE s.p1_sib () INHERITS (s.p1);
CREATE TABLE s.child (c integer) INHERITS (s.p1, s.p2);

CREATE TABLE deep.c0 (id integer);
DO $$
BEGIN
    FOR i IN 1..102 LOOP
        EXECUTE format('CREATE TABLE deep.%I () INHERITS (deep.%I)', 'c' || i, 'c' || (i - 1));
    END LOOP;
END
$$;
